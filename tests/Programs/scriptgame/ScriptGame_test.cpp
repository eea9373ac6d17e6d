// Games whose code is text, written by the data file writer and run by the runner program: what the
// scripts print with show_debug_message is compared with what the language says they print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

// One room with one instance of an object whose create event runs the code, then ends the game.
ProcessResult runGame(const std::string& createCode, const std::vector<ScriptDesc>& scripts = {},
                      bool oldexec = false) {
  TempDir dir;
  GameDescription g;
  g.header.displayName = "script_game_test";
  for (const ScriptDesc& s : scripts) g.scripts.push_back(s);
  ObjectDesc o;
  o.name = "obj_main";
  o.events.push_back(EventDesc{0, 0, {createCode + "\ngame_end();", -1}});
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!DataFile_Write(g, &bytes, &error)) return ProcessResult{-1, error};
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> args = {"-game", dir.file("game.win"), "-noaudio"};
  if (oldexec) args.push_back("-oldexec");
  return RunProgram(runnerPath(), args, dir.path());
}

// The lines the game printed with the "OUT:" mark, in order.
std::string printed(const ProcessResult& r) {
  std::string out;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("OUT:", 0) == 0) out += line.substr(4) + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

struct Case {
  const char* name;
  const char* code;
  const char* expected;
};

class ScriptGame : public testing::TestWithParam<Case> {};

TEST_P(ScriptGame, PrintsWhatTheCodeSays) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  std::vector<ScriptDesc> scripts = {
      ScriptDesc{"add3", {"return argument0 + argument1 + argument2;", -1}},
      ScriptDesc{"fib", {"if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);", -1}},
      ScriptDesc{"count_args", {"return argument_count;", -1}},
      // Writes slots past its count: its count stays the one it was called with.
      ScriptDesc{"arg_beyond", {"argument5 = 9; argument[7] = 1; return argument_count * 10 + argument[0];", -1}},
      // `argument` read at constant indices, a real and a computed one, and the count.
      ScriptDesc{"arg_at", {"var j; j = 1; return string(argument_count) + \":\" + string(argument[0]) + string(argument[1]) + "
                            "string(argument[j]) + string(argument[1.0]);", -1}},
      ScriptDesc{"arg_sum", {"return argument[0] * 2 + argument[argument_count - 1] + argument[1] * argument_count;", -1}},
      // Its one argument read again after a script it runs by index was given two.
      ScriptDesc{"run_one", {"return string(script_execute(count_args, 7, 8)) + string(argument0) + string(argument_count);", -1}},
      // States run in turn by script_execute, each naming the next one in its instance's nx: they change
      // their instance's x, read their count after a write past it, and one leaves by exit.
      ScriptDesc{"walk_on", {"x += argument0 * argument_count; if (x > 12) { nx = walk_on; exit; } nx = walk_back; "
                             "return 1;", -1}},
      ScriptDesc{"walk_back", {"argument[3] = 5; x -= argument_count + 1; nx = walk_on; return 1;", -1}},
      // Its count and its arguments at constant indices compared with constants, joined by each logic op for a
      // branch, and constants returned, as a state machine's states test them; always given two or more.
      ScriptDesc{"st_test", {"if (argument_count > 2 && argument[1] > 3) return 1; if (argument_count <= 2 || "
                             "argument[0] == 2) { if (argument[1] != 0 || argument[0] >= 7) return 2; } "
                             "if (argument[0] < 0 ^^ argument[1] >= 1) return 3; return 4;", -1}},
      // The count's test joined with an argument's by each logic op, given two arguments or three.
      ScriptDesc{"st_joined", {"if ((argument_count >= 3) ^^ (argument[1] < 2)) return 1; if (argument_count < 3 || "
                               "argument[1] == 2) return 2; if (argument_count > 2 && argument[2] != 0) return 3; "
                               "return 4;", -1}},
  };
  // The bytecode interpreter (the default) and the tree executor (-oldexec) print the same.
  for (bool oldexec : {false, true}) {
    ProcessResult r = runGame(GetParam().code, scripts, oldexec);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(printed(r), GetParam().expected) << (oldexec ? "-oldexec\n" : "") << r.out;
  }
}

const Case kCases[] = {
    {"Arithmetic", "show_debug_message(\"OUT:\" + string(1 + 2 * 3 - 4 / 2));", "5\n"},
    {"Operators",
     "show_debug_message(\"OUT:\" + string(7 div 2) + \" \" + string(7 mod 3) + \" \" + string(5 & 3) + \" \" + "
     "string(5 | 3) + \" \" + string(5 ^ 3) + \" \" + string(1 << 4) + \" \" + string(-(3)) + \" \" + string(!0));",
     "3 1 1 7 6 16 -3 1\n"},
    {"Comparisons", "show_debug_message(\"OUT:\" + string(2 < 3) + string(2 > 3) + string(2 == 2) + string(2 != 2) + "
                    "string(2 <= 2) + string(3 >= 4) + string(1 && 0) + string(1 || 0) + string(1 ^^ 1));",
     "101010010\n"},
    {"Loops",
     "var i, s; s = \"\"; for (i = 0; i < 3; i += 1) s += string(i); repeat (2) s += \"r\"; i = 0; "
     "while (i < 2) { i += 1; s += \"w\"; } do { i -= 1; s += \"d\"; } until (i <= 0); show_debug_message(\"OUT:\" + s);",
     "012rrwwdd\n"},
    {"BreakContinueSwitch",
     "var i, s; s = \"\"; for (i = 0; i < 10; i += 1) { if (i == 2) continue; if (i == 5) break; "
     "switch (i) { case 0: s += \"z\"; break; case 1: case 3: s += \"o\"; break; default: s += \"x\"; } } "
     "show_debug_message(\"OUT:\" + s);",
     "zoox\n"},
    {"Scripts", "show_debug_message(\"OUT:\" + string(add3(1, 2, 3)) + \" \" + string(fib(10)) + \" \" + "
                "string(count_args(1, 2)));",
     "6 55 2\n"},
    // Each call reads its own arguments, called directly, from another call's arguments and by script_execute.
    {"ArgumentsByIndex",
     "show_debug_message(\"OUT:\" + arg_at(4, \"x\") + \" \" + script_execute(arg_at, \"a\", 2.5, 0) + \" \" + "
     "arg_at(1, arg_at(2, 3)) + \" \" + string(arg_sum(1, 2, 3) + script_execute(arg_sum, 5, 1) + count_args()));",
     "2:4xxx 3:a2.502.502.50 2:12:23332:23332:2333 24\n"},
    {"ArgumentCountAfterWritesPastIt",
     "show_debug_message(\"OUT:\" + string(arg_beyond(4)) + \" \" + string(script_execute(arg_beyond, 3)) + \" \" + "
     "string(arg_beyond(2, 0)));",
     "14 13 22\n"},
    {"ScriptRunByIndexFromACallOfOneArgument",
     "show_debug_message(\"OUT:\" + run_one(\"t\") + \" \" + script_execute(run_one, 5));", "2t1 251\n"},
    {"ScriptsRunByIndexInTurn",
     "x = 0; nx = 0; var st, i, s; st = walk_on; s = \"\"; for (i = 0; i < 9; i += 1) { "
     "script_execute(st, i, 2); s += string(nx == walk_on); st = nx; } "
     "with (obj_main) s += string(script_execute(walk_back, 1.4)); "
     "show_debug_message(\"OUT:\" + s + \" \" + string(x) + \" \" + string(script_execute(2.6, 1, 2, 3)));",
     "0101011111 43 31\n"},
    // The tests of a state run by index from locals, by index from sums and directly, on either side of each,
    // and the count at its bound and past it with an argument past its own.
    {"StateTests",
     "var s, a, b, i, t; s = st_test; t = \"\"; for (i = 0; i < 15; i += 1) { a = i mod 5 - 2; b = i mod 4 + 1; "
     "t += string(script_execute(s, a, b, i)) + string(script_execute(s, a * 4, b - 1)) + string(st_test(b, a)); } "
     "show_debug_message(\"OUT:\" + t + \" \" + string(st_test(9, 0.5)) + string(st_test(2, 0, 1)) + "
     "string(st_test(0, 5)) + string(st_test(0, 5, 0)));",
     "432422324122222422422124342222422122344322222 2421\n"},
    {"StateTestsJoined",
     "var s, i, t; s = st_joined; t = \"\"; for (i = 0; i < 8; i += 1) t += string(script_execute(s, 0, i mod 4)) + "
     "string(script_execute(s, 0, i mod 4, i mod 3)) + string(st_joined(0, i, 0)); show_debug_message(\"OUT:\" + t);",
     "144134211211131131211211\n"},
    {"Arrays", "var a; a[0] = 1; a[2] = 3; a[1, 1] = 5; show_debug_message(\"OUT:\" + string(a[0] + a[2] + a[1, 1]) + "
               "\" \" + string(array_length_1d(a)));",
     "9 3\n"},
    {"GlobalsAndVar", "globalvar g; g = 4; global.h = 5; var v; v = g + global.h; show_debug_message(\"OUT:\" + string(v));",
     "9\n"},
    {"With", "x = 10; with (obj_main) x += 1; show_debug_message(\"OUT:\" + string(x));", "11\n"},
    {"Exit", "show_debug_message(\"OUT:before\"); if (true) { game_end(); exit; } show_debug_message(\"OUT:after\");",
     "before\n"},
    // Create events entered from create events, one instance destroying itself in its own: each stores
    // into its own instance's new variables.
    {"CreateEventsInCreateEvents",
     "if (!variable_global_exists(\"n\")) global.n = 0; global.n += 1; a = global.n; if (a == 3) instance_destroy(); "
     "b = a * 2; if (a < 5) instance_create(0, 0, obj_main); c = a + b; "
     "if (a == 1) { var s; s = 0; with (obj_main) s += a * 1000000 + b * 1000 + c; "
     "show_debug_message(\"OUT:\" + string(s) + \" \" + string(instance_number(obj_main))); }",
     "12024036 4\n"},
    // The generator's draws for a seed: the first scaled to show it whole, then a draw for each argument
    // kind.
    {"SeededRandom",
     "random_set_seed(1234); var a, b, c, d; a = random(4294967296); b = random(-4000); c = random(\"1\"); "
     "d = random(1000); show_debug_message(\"OUT:\" + string(a) + \" \" + string(b) + \" \" + string(c) + \" \" + "
     "string(d));",
     "161068241 -3615.81 0 941.22\n"},
    // Sizes that no block can hold are refused as the creators refuse bad sizes (a run-time error and
    // -1), and the game goes on.
    {"SizesNoMemoryCanHoldAreRefused",
     "show_debug_message(\"OUT:\" + string(ds_grid_create(100000, 100000)) + \" \" + string(ds_grid_create(65536, 65536)) + "
     "\" \" + string(ds_grid_create(-5, 7)) + \" \" + string(buffer_create(2147483000, 1, 1))); "
     "var g; g = ds_grid_create(0, 0); show_debug_message(\"OUT:\" + string(g) + \" \" + string(ds_grid_width(g)));",
     "-1 -1 -1 -1\n0 0\n"},
    // Character positions in text of one-, two- and three-byte characters, read by a loop as games read
    // it, and a text split at its commas.
    {"StringPositions",
     "var s, i, out; s = \"a\" + chr(233) + chr(8364) + string_repeat(\"xy\", 20) + chr(1071) + \"z\"; out = \"\"; "
     "for (i = 1; i <= string_length(s); i += 1) { if (string_byte_length(string_char_at(s, i)) > 1) out += string(i) + \",\"; } "
     "show_debug_message(\"OUT:\" + string(string_length(s)) + \" \" + out + \" \" + string(string_pos(\"z\", s)) + \" \" + "
     "string_copy(s, 43, 3) + \" \" + string_char_at(string_insert(chr(8364), s, 44), 45)); "
     "var p, total; s = \"10,200,3,\"; total = 0; while (string_length(s) > 0) { p = string_pos(\",\", s); "
     "total += real(string_copy(s, 1, p - 1)); s = string_delete(s, 1, p); } show_debug_message(\"OUT:\" + string(total));",
     "45 2,3,44, 45 y\xD0\xAFz \xD0\xAF\n213\n"},
    // The same over long texts, read on from the last position and back from the end, a one-byte text
    // that a longer character is appended to, and a split of a long text.
    {"LongTextPositions",
     "var s, t, c, i, n, w; s = string_repeat(\"ab\" + chr(233) + chr(8364), 40); n = 0; w = 0; "
     "for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == chr(8364)) n += 1; "
     "if (string_byte_length(c) > 1) w += 1; } t = string_repeat(\"xyz\", 30); "
     "show_debug_message(\"OUT:\" + string(string_length(s)) + \" \" + string(n) + \" \" + string(w) + \" \" + "
     "string_char_at(s, 159) + string_char_at(s, 3) + \" \" + string(string_length(t)) + string_char_at(t, 90)); "
     "t += chr(8364); s = t; show_debug_message(\"OUT:\" + string(string_length(t)) + string_char_at(t, 91) + \" \" + "
     "string_copy(s, 89, 3) + \" \" + string(string_byte_length(s))); "
     "var p, total; s = \"\"; for (i = 0; i < 30; i += 1) s += string(i) + \",\"; total = 0; "
     "while (string_length(s) > 0) { p = string_pos(\",\", s); total += real(string_copy(s, 1, p - 1)); "
     "s = string_delete(s, 1, p); } show_debug_message(\"OUT:\" + string(total));",
     "160 40 80 \xC3\xA9\xC3\xA9 90z\n91\xE2\x82\xAC yz\xE2\x82\xAC 93\n435\n"},
    // Characters, copies and deletes stored into locals that held a longer text (appended to after), a
    // real, and the text read itself, then appended to and read again.
    {"TextsStoredIntoLocals",
     "var s, t, c, r, i, a; t = string_repeat(\"q\", 100); t += \"r\"; t = string_copy(\"abcdef\", 2, 3); t += \"z\"; "
     "c = \"a longer text held before\"; c = string_char_at(\"x\" + chr(8364) + \"y\", 2); c += \"!\"; r = 5; "
     "r = string_copy(\"hello\", 1, 4); s = \"0,1,2,3,\"; while (string_length(s) > 0) { i = string_pos(\",\", s); "
     "a = string_copy(s, 1, i - 1); s = string_delete(s, 1, i); t += a; } s = string_repeat(\"ab\", 40); "
     "s = string_delete(s, 2, 70); s += \"+\"; show_debug_message(\"OUT:\" + t + \" \" + c + \" \" + r + \" \" + s + "
     "\" \" + string(string_length(c)) + \" \" + string(string_length(s)));",
     "bcdz0123 \xE2\x82\xAC! hell ababababab+ 2 11\n"},
    // Long texts cut from the front by string_delete and string_copy into the local they read: copied
    // midway and appended to, closed up inside, appended to in place and past their room, one character
    // at a time.
    {"TextsCutFromTheFront",
     "var s, t, u, i, p, total, n; s = \"\"; for (i = 0; i < 300; i += 1) s += string(i) + \",\"; total = 0; n = 0; "
     "while (string_length(s) > 0) { p = string_pos(\",\", s); total += real(string_copy(s, 1, p - 1)); "
     "s = string_delete(s, 1, p); n += 1; if (n == 150) { t = s; u = s + \"!\"; } } "
     "show_debug_message(\"OUT:\" + string(total) + \" \" + string(string_length(t)) + \" \" + string_copy(t, 1, 8) + "
     "\" \" + string_copy(u, 598, 4) + \" \" + string(t == string_copy(u, 1, 600))); "
     "s = \"\"; for (i = 0; i < 300; i += 1) s += string(i) + \";\"; total = 0; "
     "while (string_length(s) > 0) { p = string_pos(\";\", s); total += real(string_copy(s, 1, p - 1)); "
     "s = string_copy(s, p + 1, string_length(s) - p); } "
     "s = string_repeat(\"abcd\", 50); for (i = 0; i < 5; i += 1) s = string_delete(s, 1, 4); "
     "s = string_delete(s, 10, 20); s += \"XY\"; t = s; "
     "s = string_repeat(\"ab,\", 100); for (i = 0; i < 50; i += 1) s = string_delete(s, 1, 3); s += \"end\"; "
     "n = 0; u = string_repeat(\"abc\", 100); while (string_length(u) > 0) { if (string_char_at(u, 1) == \"c\") n += 1; "
     "u = string_delete(u, 1, 1); } "
     "show_debug_message(\"OUT:\" + string(total) + \" \" + string(string_length(t)) + string_copy(t, 1, 10) + "
     "string_copy(t, 159, 3) + \" \" + string(string_length(s)) + string_copy(s, 148, 6) + \" \" + string(n));",
     "44850 600 150,151, 99,! 1\n44850 162abcdabcdabcdX 153ab,end 100\n"},
    // The same into variables of the instance and the globals, the text read from one too, past its end,
    // and compared with constants.
    {"TextsStoredIntoInstanceVariables",
     "var i, p; s = string_repeat(\"abcdefghij\", 3); n = 0; c = 0; for (i = 1; i <= string_length(s) + 1; i += 1) "
     "{ c = string_char_at(s, i); if (c == \"e\") n += 1; if (c == \"\") n += 100; } global.g = string_copy(s, 2, 3); "
     "t = \"0,1,2,\"; while (string_length(t) > 0) { p = string_pos(\",\", t); global.g += string_copy(t, 1, p - 1); "
     "t = string_delete(t, 1, p); } w = chr(8364) + \"x\"; w = string_char_at(w, 1); "
     "show_debug_message(\"OUT:\" + string(n) + \" \" + global.g + \" \" + w + \" \" + string(c == \"\") + t);",
     "103 bcd012 \xE2\x82\xAC 1\n"},
    // Texts built by appends to variables of the instance and the globals and cut from the front into the
    // variable they read; appends that read their variable again, and one onto a real.
    {"TextsCutFromTheFrontOfVariables",
     "var i, p, total; s = \"\"; for (i = 0; i < 300; i += 1) s += string(i) + \",\"; total = 0; "
     "while (string_length(s) > 0) { p = string_pos(\",\", s); total += real(string_copy(s, 1, p - 1)); "
     "s = string_delete(s, 1, p); } global.s = \"\"; for (i = 0; i < 300; i += 1) global.s += string(i) + \";\"; "
     "while (string_length(global.s) > 0) { p = string_pos(\";\", global.s); total += real(string_copy(global.s, 1, p - 1)); "
     "global.s = string_copy(global.s, p + 1, string_length(global.s) - p); } "
     "s = \"ab\"; s += s; s += string_copy(s, 2, 2) + \"!\"; r = 5; r += 2; "
     "show_debug_message(\"OUT:\" + string(total) + \" \" + s + \" \" + string(r) + \" \" + global.s + \"|\");",
     "89700 ababba! 7 |\n"},
    // Case changes stored into locals that held a longer text, a real and the text read, one character at
    // a time, into an instance variable and a global, over text with a character that has no case.
    {"CaseChangesStoredIntoVariables",
     "var s, c, i, n, t; s = \"AbC\" + chr(8364) + \"dE\"; t = \"a longer text held before it\"; "
     "t = string_lower(\"MiXeD\"); t += \"!\"; n = \"\"; for (i = 1; i <= string_length(s); i += 1) { "
     "c = string_upper(string_char_at(s, i)); n += c; } c = string_lower(c); u = 5; u = string_upper(\"up\"); "
     "global.g = string_lower(\"GLOB\"); s = string_lower(s); "
     "show_debug_message(\"OUT:\" + t + \" \" + n + \" \" + c + \" \" + u + \" \" + global.g + \" \" + s);",
     "mixed! ABC\xE2\x82\xAC" "DE e UP glob abc\xE2\x82\xAC" "de\n"},
    // Texts of 2 to 21 characters lowered and raised (15 and 16 bytes among them), ordered pairwise, copied
    // over reals and back over the blocks the case changes made, ordered again against both arrays, searched
    // and measured, then appended to.
    {"CaseChangedTextsOrderedAndCopiedBetweenArrays",
     "var a, b, i, j, k, r, t; t = \"\"; for (i = 0; i < 20; i += 1) { if (i mod 2) a[i] = string_lower(t + \"Ka\"); "
     "else a[i] = string_upper(t + \"mI\"); t += chr(65 + i); b[i] = i; } r = \"\"; for (i = 0; i < 20; i += 1) { "
     "j = (i + 1) mod 20; if (a[i] < a[j]) r += \"<\"; else r += \">\"; } for (k = 0; k < 2; k += 1) { "
     "for (i = 0; i < 20; i += 1) { j = (i * 7 + k) mod 20; b[i] = a[j]; } for (i = 0; i < 20; i += 1) { "
     "j = (i * 3) mod 20; a[i] = b[j]; } } r += \"|\"; for (i = 0; i < 20; i += 1) { for (j = 0; j < 20; j += 1) { "
     "if (a[i] < a[j]) r += \"l\"; else if (a[i] == b[j]) r += \"q\"; else r += \".\"; } "
     "r += string(string_pos(\"ka\", a[i])) + string(string_length(a[i])) + \",\"; } a[0] += \"z\"; r += a[0]; "
     "show_debug_message(\"OUT:\" + r);",
     "<><><><><><><><><><>|q...................23,l.lql.l.l.l.l.l.l.ll04,l.....q.............45,lll.l.l.lq"
     "l.l.l.l.ll06,l.l.........q.......67,lllll.l.l.l.l.lql.ll08,l.l.l.............q.89,lllllll.l.l.l.l.l."
     "ll010,l.l.l.l.............1011,lllllllll.l.l.l.l.ll012,l.l.l.l.l.q.l.l.l.l.1213,lllllllllll.llllllll"
     "014,l.l.l.l.l.....l.l.l.1415,lllllllllll.l.llllll016,l.l.l.l.l.......l.l.1617,lllllllllll.l.l.llll01"
     "8,l.l.l.l.l.........l.1819,lllllllllllql.l.l.ll020,l.l.l.l.l.....q.....2021,l.l.l.l.l.l.l.l.lql.02,a"
     "kaz\n"},
    // Grid cells read through locals (a second grid, so the handle is not 0): inside, outside on every side,
    // a text cell, coordinates that round; a priority queue of ties popped in its order (the first slot of
    // the lowest, the last moved in); then stores from locals over every cell, a text cell, outside the
    // grid, at rounded coordinates and of a text.
    {"GridCellsReadThroughLocals",
     "var h, g, cx, cy, s, q; h = ds_grid_create(1, 1); g = ds_grid_create(3, 2); ds_grid_set(g, 1, 1, 7.5); "
     "ds_grid_set(g, 2, 0, \"t\"); s = \"\"; "
     "for (cy = -1; cy <= 2; cy += 1) for (cx = -1; cx <= 3; cx += 1) s += string(ds_grid_get(g, cx, cy)) + \",\"; "
     "cx = 0.5; cy = 1; s += string(ds_grid_get(g, cx, cy)); cx = 1.5; cy = 0.4; s += string(ds_grid_get(g, cx, cy)); "
     "cx = 1.4; cy = 1.2; s += string(ds_grid_get(g, cx, cy)); show_debug_message(\"OUT:\" + s); "
     "q = ds_priority_create(); s = \"\"; for (cx = 0; cx < 6; cx += 1) ds_priority_add(q, cx, cx mod 3 == 1); "
     "ds_priority_add(q, 9, -0.5); while (!ds_priority_empty(q)) s += string(ds_priority_delete_min(q)); "
     "ds_priority_destroy(q); show_debug_message(\"OUT:\" + s); "
     "s = \"\"; for (cy = -1; cy <= 2; cy += 1) for (cx = -1; cx <= 3; cx += 1) { q = cx + cy * 10; ds_grid_set(g, cx, cy, q); } "
     "cx = 1.5; cy = 0.4; q = 6.5; ds_grid_set(g, cx, cy, q); cx = 0; q = \"u\"; ds_grid_set(g, cx, cy, q); "
     "for (cy = 0; cy < 2; cy += 1) for (cx = 0; cx < 3; cx += 1) s += string(ds_grid_get(g, cx, cy)) + \",\"; "
     "ds_grid_destroy(g); ds_grid_destroy(h); show_debug_message(\"OUT:\" + s);",
     "0,0,0,0,0,0,0,0,t,0,0,0,7.50,0,0,0,0,0,0,0,0t7.50\n9052341\nu,1,6.50,10,11,12,\n"},
    // Words cut from a line and counted in a map through a local key (exists, find_value and replace of one
    // key in turn), the key changed after each store; then a walk by find_next with a lookup of another key
    // at each step, a key deleted and looked up again, and a replace of the deleted key.
    {"WordsCountedInAMapThroughALocalKey",
     "var m, t, p, w, s, k, n; m = ds_map_create(); t = \"b a c a b a d e f g h \" + chr(233) + \"i j a \"; "
     "p = string_pos(\" \", t); while (p > 0) { w = string_copy(t, 1, p - 1); t = string_delete(t, 1, p); "
     "if (ds_map_exists(m, w)) ds_map_replace(m, w, ds_map_find_value(m, w) + 1); else ds_map_add(m, w, 1); "
     "p = string_pos(\" \", t); } w = \"zz\"; ds_map_replace(m, w, 7); w += \"q\"; s = \"\"; "
     "k = ds_map_find_first(m); for (n = 0; n < ds_map_size(m); n += 1) { s += k + string(ds_map_find_value(m, k)) + "
     "string(ds_map_find_value(m, \"zz\")) + \",\"; k = ds_map_find_next(m, k); } w = \"a\"; n = ds_map_find_value(m, w); "
     "ds_map_delete(m, w); s += \" \" + string(n) + string(ds_map_exists(m, w)) + string(ds_map_find_value(m, w)) + "
     "string(ds_map_exists(m, \"zzq\")); ds_map_replace(m, w, 5); s += string(ds_map_find_value(m, w)) + "
     "string(ds_map_size(m)); show_debug_message(\"OUT:\" + s); ds_map_destroy(m);",
     "b27,c17,\xC3\xA9i17,a47,f17,zz77,g17,d17,e17,j17,h17, 4000511\n"},
};

INSTANTIATE_TEST_SUITE_P(Language, ScriptGame, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScriptGameEnd, GameEndEndsTheRunWithExitCodeZero) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  ProcessResult r = runGame("show_debug_message(\"OUT:end\");");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("OUT:end\n"), std::string::npos);
}

// The count's guard joined by an and with each of the six comparisons of an argument with a constant, under
// a tolerance of 0.25 (which the tree executor does not keep): beyond it, at exactly -e, 0 and +e, beyond it
// the other way, and no number, for which only the failing ones hold.
TEST(ScriptGameArguments, GuardedTestsAtTheEdgesOfTheTolerance) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  std::vector<ScriptDesc> scripts = {
      ScriptDesc{"st_guarded", {"var t; t = \"\"; "
                                "if (argument_count > 1 && argument[1] < 3) t += \"g\"; "
                                "if (argument_count > 1 && argument[1] <= 3) t += \"h\"; "
                                "if (argument_count > 1 && argument[1] == 3) t += \"i\"; "
                                "if (argument_count > 1 && argument[1] != 3) t += \"j\"; "
                                "if (argument_count > 1 && argument[1] >= 3) t += \"k\"; "
                                "if (argument_count > 1 && argument[1] > 3) t += \"l\"; "
                                "return t;", -1}},
  };
  ProcessResult r = runGame(
      "var i, t, big; math_set_epsilon(0.25); t = \"\"; for (i = 0; i < 5; i += 1) "
      "t += st_guarded(0, 3 + (i - 2) * 0.25) + \" \"; big = power(10, 300) * power(10, 300); "
      "t += st_guarded(0, big - big) + \"|\"; show_debug_message(\"OUT:\" + t);",
      scripts, false);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(printed(r), "ghj hk hik hk jkl |\n") << r.out;
}

// Reading `argument` at a constant index the script was not given is the fatal error, then the slot's
// value (0) all the same, on either executor.
TEST(ScriptGameArguments, ReadingAnArgumentNotGivenIsReported) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  std::vector<ScriptDesc> scripts = {
      ScriptDesc{"arg_past", {"return string(argument[0]) + \"|\" + string(argument[2]) + \"|\" + string(argument_count);", -1}},
      // The argument tested beside the count's test is read however the count's test comes out.
      ScriptDesc{"arg_joined", {"if (argument_count > 1 && argument[1] > 3) return \"y\"; return \"n\";", -1}},
  };
  for (bool oldexec : {false, true}) {
    ProcessResult past = runGame("show_debug_message(\"OUT:\" + arg_past(5));", scripts, oldexec);
    EXPECT_EQ(printed(past), "5|0|1\n") << past.out;
    EXPECT_NE(past.out.find("illegal access of argument, argument is not provided to script"), std::string::npos)
        << (oldexec ? "-oldexec\n" : "") << past.out;
    ProcessResult joined = runGame("show_debug_message(\"OUT:\" + arg_joined(5, 4) + arg_joined(5));", scripts, oldexec);
    EXPECT_NE(joined.out.find("illegal access of argument, argument is not provided to script"), std::string::npos)
        << (oldexec ? "-oldexec\n" : "") << joined.out;
  }
}

// A script run by index reports its errors as code of its own: the report's call stack (the "stack frame
// is" and "called from" lines) shows the calls made inside it, none of the code that ran it. Run from the
// outermost code, or by index from a script that was itself, it shows its own name and lines too.
TEST(ScriptGameArguments, AScriptRunByIndexReportsOnlyTheCallsInsideIt) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  std::vector<ScriptDesc> scripts = {
      ScriptDesc{"arg_past", {"return string(argument[0]) + \"|\" + string(argument[2]) + \"|\" + string(argument_count);", -1}},
      ScriptDesc{"run_mid", {"if (argument_count > 1) return \"\"; return arg_past(argument0) + \"/\" + string(argument_count);", -1}},
      ScriptDesc{"run_outer", {"return script_execute(argument0, 5);", -1}},
      ScriptDesc{"run_quiet", {"return \"\";", -1}},
  };
  struct Report {
    const char* code;
    const char* printed;
    bool stackShown;  // the error lies in a call made inside the script run by index
  };
  // The scripts run once without an error first: a script run by index is entered as a frame once its code
  // was decoded, and only the first fatal report is shown.
  const std::string warm = "run_mid(1, 2); script_execute(arg_past, 1, 2, 3); script_execute(run_mid, 1, 2); "
                           "run_outer(run_quiet); ";
  for (const Report& c : {Report{"show_debug_message(\"OUT:\" + run_outer(arg_past));", "5|0|1\n", false},
                          Report{"show_debug_message(\"OUT:\" + run_outer(run_mid));", "5|0|1/1\n", true},
                          Report{"var s; s = arg_past; show_debug_message(\"OUT:\" + script_execute(s, 7));",
                                 "7|0|1\n", false},
                          Report{"var s; s = run_mid; show_debug_message(\"OUT:\" + script_execute(s, 2));",
                                 "2|0|1/1\n", true},
                          Report{"var s; s = run_outer; show_debug_message(\"OUT:\" + script_execute(s, run_mid));",
                                 "5|0|1/1\n", true}}) {
    ProcessResult r = runGame(warm + c.code, scripts);
    EXPECT_EQ(printed(r), c.printed) << r.out;
    EXPECT_NE(r.out.find("illegal access of argument, argument is not provided to script\n at Script.arg_past (line 1)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("stack frame is\nScript.arg_past (line 1)\ncalled from - Script.run_mid (line 1)") !=
                  std::string::npos,
              c.stackShown)
        << r.out;
    size_t lines = 0;
    for (size_t at = r.out.find("called from"); at != std::string::npos; at = r.out.find("called from", at + 1)) ++lines;
    EXPECT_EQ(lines, c.stackShown ? 1u : 0u) << r.out;
  }
}

// A script that runs itself by index stops at the limit of nested executions, with its message, as each
// run by index counts as one: the runs past the limit give 0.
TEST(ScriptGameArguments, ScriptsRunByIndexStopAtTheLimitOfNestedExecutions) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  std::vector<ScriptDesc> scripts = {
      ScriptDesc{"run_deep", {"if (argument0 <= 0) return 0; return script_execute(run_deep, argument0 - 1) + 1;", -1}},
  };
  ProcessResult r = runGame("show_debug_message(\"OUT:\" + string(run_deep(300)) + \" \" + string(run_deep(200)));",
                            scripts);
  EXPECT_EQ(printed(r), "256 200\n") << r.out;
  EXPECT_NE(r.out.find("Stack overflow...: Script.run_deep"), std::string::npos) << r.out;
}

}  // namespace
