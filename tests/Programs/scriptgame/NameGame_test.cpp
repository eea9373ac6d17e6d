// A game whose names overlap, run by the runner: what its code prints shows which meaning each name took
// (a resource before a constant, the lower of equal resource names, the newest of equal constants, a
// script before a built-in function, locals before the instance's variables before the globals), and that
// resources the game adds while it runs are found by name.
#include <gtest/gtest.h>

#include <string>

#include "support/RunnerGame.h"

namespace {

GameDescription nameGame() {
  GameDescription g = RunnerGame_OneInstance("name_game", {});
  ObjectDesc c_red;
  c_red.name = "c_red";  // an object named like a colour constant
  ObjectDesc first, second;
  first.name = second.name = "dup";
  g.objects.push_back(c_red);
  g.objects.push_back(first);
  g.objects.push_back(second);
  g.paths.push_back(PathDesc{"pth_a", 0, true, 4, {}});
  g.paths.push_back(PathDesc{"dup", 0, true, 4, {}});
  g.scripts.push_back(ScriptDesc{"abs", {"return 99;", -1}});  // hides the built-in function
  g.scripts.push_back(ScriptDesc{"scr_local", {"var v; v = 5; return string(v) + \" \" + string(self.v);", -1}});
  g.options.constants = {{"k_user", "7"}, {"c_white", "5"}, {"k_twice", "1"}, {"k_twice", "2"}, {"pth_a", "40"}};
  std::string code =
      "show_debug_message(\"N:\" + string(c_red) + \" \" + string(dup) + \" \" + string(pth_a));\n"
      "show_debug_message(\"N:\" + string(c_white) + \" \" + string(k_twice) + \" \" + string(k_user) + \" \" + string(c_black));\n"
      "show_debug_message(\"N:\" + string(abs(-5)));\n"
      "v = 1; show_debug_message(\"N:\" + scr_local());\n"
      "global.w = 3; w = 4; show_debug_message(\"N:\" + string(w) + \" \" + string(global.w));\n"
      "globalvar gv; gv = 2; show_debug_message(\"N:\" + string(global.gv));\n"
      // Resources made now are found by name, the next slot's name unknown until it is made.
      "show_debug_message(\"N:\" + string(asset_get_index(\"__newobject4\")));\n"
      "o = object_add(); show_debug_message(\"N:\" + string(o) + \" \" + string(asset_get_index(\"__newobject4\")));\n"
      "p = path_add(); show_debug_message(\"N:\" + string(p) + \" \" + string(asset_get_index(\"__newpath\" + string(p))));\n"
      "path_delete(p); show_debug_message(\"N:\" + string(asset_get_index(\"__newpath\" + string(p))));\n"
      "show_debug_message(\"N:\" + string(asset_get_index(\"dup\")) + \" \" + string(asset_get_index(\"k_twice\")));\n"
      "game_end();";
  g.objects[0]->events.push_back(EventDesc{0, 0, {code, -1}});
  return g;
}

TEST(NameGame, EachNameTakesTheMeaningItsOrderGives) {
  if (RunnerGame_Path().empty()) GTEST_SKIP() << "RUNNER not set";
  const char* expected =
      "1 2 0\n"
      "5 2 7 0\n"
      "99\n"
      "5 1\n"
      "4 3\n"
      "2\n"
      "-1\n"
      "4 4\n"
      "2 2\n"
      "-1\n"
      "2 2\n";
  // The bytecode interpreter (the default) and the tree executor (-oldexec) agree.
  for (bool oldexec : {false, true}) {
    TempDir dir;
    std::vector<std::string> args;
    if (oldexec) args.push_back("-oldexec");
    ProcessResult r = RunnerGame_Run(nameGame(), dir, args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(RunnerGame_Marked(r, "N:"), expected) << (oldexec ? "-oldexec\n" : "") << r.out;
  }
}

}  // namespace
