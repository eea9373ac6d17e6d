// Variables by name: globals and variables of self, whole values and array elements, the index limit,
// built-in variables, and the existence tests; plus the debug message and the debug overlay switch.
#include "builtins/eventfns/MiscTestSupport.h"
#include "core/variables/VariableWorld.h"

namespace {

using misctest::Call;
using misctest::Reported;
using misctest::TakeError;
using misctest::Text;

class VariableFunctionTest : public VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    Code_Function_Clear();
    InitMiscFunctions();
    misctest::ResetErrors();
    Error_SetDialogHandler(misctest::ignoreErrorDialog);
    world = std::make_unique<FakeWorld>();
    self = AsInstance(world->Add(100001, 0));
  }
  void TearDown() override {
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    misctest::ResetErrors();
    Runner_Settings().debugOverlayFlags = 0;
    world.reset();  // its variable lists give their nodes back before the module is freed
    VariableTest::TearDown();
  }

  // A getter call's real result.
  double GetReal(const char* name, std::vector<SValue> args) { return Call(name, std::move(args), self).real(); }

  std::unique_ptr<FakeWorld> world;
  CInstance* self = nullptr;
};

// A built-in variable for the tests: one stored real, read-only when registered without the setter.
struct Probe {
  static inline double stored = 0;
  static inline int32_t lastIndex = -99;
  static bool get(CInstance*, int32_t index, SValue* out) {
    lastIndex = index;
    Value_SetReal(out, stored);
    return true;
  }
  static bool set(CInstance*, int32_t index, const SValue* value) {
    lastIndex = index;
    stored = value->value.real;
    return true;
  }
};

TEST_F(VariableFunctionTest, GlobalsByNameWholeAndByElement) {
  for (const char* prefix : {"variable_global", "variable_local"}) {
    std::string p = prefix;
    auto name = [&](const char* rest) { return p + rest; };
    EXPECT_EQ(GetReal(name("_exists").c_str(), {Text("speed_x")}), 0) << prefix;
    Call(name("_set").c_str(), {Text("speed_x"), Real(4.5)}, self);
    EXPECT_EQ(GetReal(name("_exists").c_str(), {Text("speed_x")}), 1) << prefix;
    EXPECT_EQ(GetReal(name("_get").c_str(), {Text("speed_x")}), 4.5) << prefix;
    Call(name("_set").c_str(), {Text("label"), Text("hello")}, self);
    EXPECT_EQ(Call(name("_get").c_str(), {Text("label")}, self).text(), "hello") << prefix;

    Call(name("_array_set").c_str(), {Text("grid"), Real(2.5), Real(7)}, self);
    Call(name("_array2_set").c_str(), {Text("grid"), Real(1), Real(3), Text("x")}, self);
    EXPECT_EQ(GetReal(name("_array_get").c_str(), {Text("grid"), Real(2)}), 7) << "2.5 rounds to 2, " << prefix;
    EXPECT_EQ(GetReal(name("_array2_get").c_str(), {Text("grid"), Real(0), Real(2)}), 7) << prefix;
    EXPECT_EQ(Call(name("_array2_get").c_str(), {Text("grid"), Real(1), Real(3)}, self).text(), "x") << prefix;
    EXPECT_EQ(GetReal(name("_array_get").c_str(), {Text("grid"), Real(5)}), 0) << "outside the array, " << prefix;
    Call(name("_array_set").c_str(), {Text("grid"), Real(-1), Real(9)}, self);
    EXPECT_EQ(GetReal(name("_array_get").c_str(), {Text("grid"), Real(-1)}), 0) << prefix;
    EXPECT_EQ(TakeError(), "") << prefix;

    // Indices of 32000 or more are refused with a message before anything is read or written.
    EXPECT_EQ(GetReal(name("_array_get").c_str(), {Text("grid"), Real(32000)}), 0) << prefix;
    EXPECT_TRUE(Reported("Array index >= 32000")) << prefix;
    EXPECT_EQ(GetReal(name("_array2_get").c_str(), {Text("grid"), Real(0), Real(31999.5)}), 0) << prefix;
    EXPECT_TRUE(Reported("Array index >= 32000")) << prefix;
    Call(name("_array2_set").c_str(), {Text("fresh"), Real(32000), Real(0), Real(1)}, self);
    EXPECT_TRUE(Reported("Array index >= 32000")) << prefix;
    EXPECT_EQ(GetReal(name("_exists").c_str(), {Text("fresh")}), 0) << "nothing was written, " << prefix;

    // A name that is not text names no variable.
    Call(name("_set").c_str(), {Real(3), Real(1)}, self);
    EXPECT_EQ(GetReal(name("_get").c_str(), {Real(3)}), 0) << prefix;
    EXPECT_EQ(GetReal(name("_exists").c_str(), {Real(3)}), 0) << prefix;
  }
  // The two scopes are separate.
  Call("variable_global_set", {Text("only_global"), Real(1)}, self);
  EXPECT_EQ(GetReal("variable_local_exists", {Text("only_global")}), 0);
  EXPECT_EQ(GetReal("variable_local_get", {Text("only_global")}), 0);
}

TEST_F(VariableFunctionTest, MissingVariablesReadAsZeroEitherWay) {
  for (bool errors : {false, true}) {
    SetUninitialisedAreErrors(errors);
    EXPECT_EQ(GetReal("variable_global_get", {Text("never_set")}), 0) << errors;
    EXPECT_EQ(GetReal("variable_local_get", {Text("never_set")}), 0) << errors;
    EXPECT_EQ(GetReal("variable_global_exists", {Text("never_set")}), 0) << errors;
    EXPECT_EQ(GetReal("variable_local_exists", {Text("never_set")}), 0) << errors;
  }
  // Without self there are no local variables.
  EXPECT_EQ(Call("variable_local_exists", {Text("never_set")}).real(), 0);
  Call("variable_local_set", {Text("nowhere"), Real(2)});
  EXPECT_EQ(Call("variable_local_get", {Text("nowhere")}).real(), 0);
}

// A whole value of self's by name over each kind the variable held: what is written is what is read back,
// the variable keeps its id, a held text or array is let go, and the index error of an earlier access
// is cleared by each call.
TEST_F(VariableFunctionTest, WholeValuesOfSelfOverEachKindHeld) {
  enum class Held { None, Real, Text, Array };
  int32_t instanceId = 100100;
  for (Held held : {Held::None, Held::Real, Held::Text, Held::Array}) {
    for (bool text : {false, true}) {
      SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(held) << ", writing a text " << text);
      CInstance* me = AsInstance(world->Add(++instanceId, 0));
      if (held == Held::Real) Call("variable_local_set", {Text("v"), Real(2.5)}, me);
      if (held == Held::Text) Call("variable_local_set", {Text("v"), Text("held")}, me);
      if (held == Held::Array) Call("variable_local_array_set", {Text("v"), Real(1), Real(7)}, me);
      ArrayIndexError.failed = true;
      Call("variable_local_set", {Text("v"), text ? Text("w") : Real(4)}, me);
      EXPECT_FALSE(ArrayIndexError.failed);
      int32_t id = Code_Variable_Resolve("v");
      const SVariableNode* node = Variable_Hooks().variableList(me)->Find(id);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->id, id);
      ArrayIndexError.failed = true;
      Call got("variable_local_get", {Text("v")}, me);
      EXPECT_FALSE(ArrayIndexError.failed);
      if (text) EXPECT_EQ(got.text(), "w");
      else EXPECT_EQ(got.real(), 4);
      if (text) {
        EXPECT_NE(got.value().value.text, node->value.value.text) << "the result is a copy";
      }
      EXPECT_EQ(got.value().extra, 0u);
    }
  }
  // A result that holds a text before the read gives it back for the variable's real.
  CInstance* me = AsInstance(world->Add(++instanceId, 0));
  Call("variable_local_set", {Text("v"), Real(6)}, me);
  SValue name = Text("v"), result = Text("left by a hook");
  Code_Function_Get(builtintest::IndexOf("variable_local_get"))->fn(result, me, nullptr, 1, &name);
  EXPECT_EQ(Value_Kind(&result), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(result.value.real, 6);
  Value_Free(&name);
  Value_Free(&result);
}

// Variables of self by name in lists of one to six, inside the list's own nodes and past them: each name
// reads and writes its own variable.
TEST_F(VariableFunctionTest, EachNameReachesItsOwnVariableInListsOfEveryLength) {
  const char* names[] = {"va", "vb", "vc", "vd", "ve", "vf"};
  int32_t instanceId = 100200;
  for (int count = 1; count <= 6; ++count) {
    SCOPED_TRACE(testing::Message() << count << " variables");
    CInstance* me = AsInstance(world->Add(++instanceId, 0));
    for (int k = 0; k < count; ++k) Call("variable_local_set", {Text(names[k]), Real(k + 1)}, me);
    for (int k = 0; k < count; ++k) {
      double read = Call("variable_local_get", {Text(names[k])}, me).real();
      Call("variable_local_set", {Text(names[k]), Real(10 * (k + 1) + read)}, me);
    }
    for (int k = 0; k < count; ++k) EXPECT_EQ(Call("variable_local_get", {Text(names[k])}, me).real(), 11 * (k + 1));
  }
}

TEST_F(VariableFunctionTest, BuiltInVariablesGoThroughGetterAndSetter) {
  Variable_RegisterBuiltIn("probe", Probe::get, Probe::set);
  Variable_RegisterBuiltIn("probe_ro", Probe::get, nullptr);
  Probe::stored = 3;
  EXPECT_EQ(GetReal("variable_local_exists", {Text("probe_ro")}), 1) << "built-in variables always exist";
  EXPECT_EQ(GetReal("variable_local_get", {Text("probe")}), 3);
  EXPECT_EQ(Probe::lastIndex, -1) << "a whole-value access";
  EXPECT_EQ(GetReal("variable_local_array_get", {Text("probe"), Real(4)}), 3);
  EXPECT_EQ(Probe::lastIndex, 4);
  Call("variable_local_array2_set", {Text("probe"), Real(1), Real(2), Real(8)}, self);
  EXPECT_EQ(Probe::lastIndex, 32002);
  EXPECT_EQ(Probe::stored, 8);
  Call("variable_local_set", {Text("probe_ro"), Real(5)}, self);
  EXPECT_EQ(Probe::stored, 8) << "a read-only variable ignores the write";
  EXPECT_EQ(TakeError(), "");
}

TEST_F(VariableFunctionTest, DebugMessageAndOverlay) {
  SValue noText{};
  Value_SetStringOwned(&noText, nullptr);
  SValue undefined{};
  Value_SetUndefined(&undefined);
  struct Case {
    SValue value;
    const char* printed;
  };
  for (const Case& c : {Case{Text("hello"), "hello\n"}, Case{Real(3), "3\n"}, Case{Real(2.5), "2.50\n"},
                        Case{noText, "\n"}, Case{undefined, "undefined\n"}}) {
    testing::internal::CaptureStdout();
    Call("show_debug_message", {c.value});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }

  uint32_t& flags = Runner_Settings().debugOverlayFlags;
  flags = 0x10;
  Call("show_debug_overlay", {Real(0.6)});
  EXPECT_EQ(flags, 0x12u);
  Call("show_debug_overlay", {Text("0")});
  Call("show_debug_overlay", {Real(0), Real(0)});
  EXPECT_EQ(flags, 0x12u) << "only one real argument counts";
  Call("show_debug_overlay", {Real(0.5)});
  EXPECT_EQ(flags, 0x10u);
}

}  // namespace
