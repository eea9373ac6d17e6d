// Variables of self read and written by name on both executors: the interpreter's own way for a text
// name of a user variable and a real, and the built-ins' own for every other case, print the same.
#include "debug/bytecode/BothExecutors.h"
#include "engine/builtins/Function/Function_Misc.h"

#include <string>

namespace {

class ByNameBoth : public bothtest::Both {
 protected:
  void SetUp() override {
    Both::SetUp();
    InitMiscFunctions();
  }
};

const char* const kPrograms[] = {
    // Names lent from a local's elements, as a loop reads and writes them; constants and built texts.
    "var names, s; names[0] = 'hits'; names[1] = 'n'; hits = 1; s = 0; repeat (5) { "
    "variable_local_set(names[0], variable_local_get(names[0]) + 1); s += variable_local_get(names[1]); } "
    "print(s, hits, variable_local_get('hi' + 'ts'))",
    // A variable stepped by a constant through one element's name: each arithmetic, a built-in variable,
    // a variable made by the first write, the element turned to another name and to a real, another
    // element's name written.
    "var names, i; names[0] = 'hits'; names[1] = 'x'; names[2] = 'fresh'; names[3] = 'more'; hits = 2; "
    "for (i = 0; i < 4; i += 1) { "
    "variable_local_set(names[0], variable_local_get(names[0]) - 1); "
    "variable_local_set(names[0], variable_local_get(names[0]) * 3); "
    "variable_local_set(names[0], variable_local_get(names[0]) / 0.5); "
    "variable_local_set(names[1], variable_local_get(names[1]) + 2); "
    "variable_local_set(names[2], variable_local_get(names[2]) + 1); "
    "variable_local_set(names[3], variable_local_get(names[0]) + 10); "
    "if (i == 1) names[0] = 'fresh'; if (i == 2) { names[0] = 'hits'; names[1] = 3; } print(hits, x, fresh, more); }",
    // A variable read by an element's name added into a local: reals, a text appended to, a local that held
    // a real appended to.
    "var names, s, t; names[0] = 'hv'; names[1] = 'tv'; hv = 2; tv = 'a'; s = 1; t = 'b'; repeat (3) { "
    "s += variable_local_get(names[0]); t += variable_local_get(names[1]); } print(s, t); "
    "s = 'c'; s += variable_local_get(names[1]); print(s)",
    // A name element rewritten between the calls, to another name, a real and a text.
    "var names, i; names[0] = 'hits'; hits = 1; m = 2; for (i = 0; i < 6; i += 1) { "
    "print(variable_local_get(names[0])); variable_local_set(names[0], i); "
    "if (i == 1) names[0] = 'm'; else if (i == 3) names[0] = 3; else names[0] = 'hi' + 'ts'; } print(hits, m)",
    // From with over the instances, each its own self.
    "var s, t; s = 0; t = 0; with (1) hits = n; with (1) { variable_local_set('hits', variable_local_get('hits') * 2); "
    "s += variable_local_get('n'); } with (1) t += hits; print(s, t)",
    // The call's own result, and what the built-ins take apart: a text read and written over, a real
    // written over a text, an array read, a variable nobody made, a built-in variable, a name of no text.
    "t = variable_local_set('n', 3); print(t, n); t = 'abc'; print(variable_local_get('t')); variable_local_set('t', 5); "
    "print(t); variable_local_set('t', 'x'); print(t + 'y'); a[2] = 1; b = variable_local_get('a'); print(b[2]); "
    "print(variable_local_get('never')); variable_local_set('made', 7); print(made, variable_local_get('x'), "
    "variable_local_get(3)); variable_local_set(4, 1); variable_local_set('x', 9); print(x)",
};

TEST_F(ByNameBoth, ReadsAndWritesAgree) {
  for (const char* source : kPrograms) {
    std::string tree = RunOn(false, source);
    std::string bytecode = RunOn(true, source);
    EXPECT_EQ(tree, bytecode) << source;
    EXPECT_EQ(tree.find("error"), std::string::npos) << tree << source;
  }
}

}  // namespace
