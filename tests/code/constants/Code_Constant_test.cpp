// The constant table: the 436 built-in constants and their values, lookups newest first with and
// without letter case, name validity, game constants with their value texts and the preparation step.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Constant.h"
#include "engine/core/Option/GameOptions.h"

namespace {

// Each test starts on a table holding just the built-ins and frees it afterwards, so a constant
// defined by one test can't reach the next. RealOf is the shared lookup for names that must exist
// as reals; names that must be missing go through Code_Constant_Resolve directly, because RealOf
// records a failure for them.
class ConstantTest : public testing::Test {
 protected:
  void SetUp() override { Code_Constant_RegisterBuiltIns(); }
  void TearDown() override { Code_Constant_Free(); }

  static double RealOf(const char* name) {
    // The value starts zeroed and the checks only record failures, so a missing name still returns
    // a number and a loop over many names reports each bad one.
    SValue out = {};
    EXPECT_TRUE(Code_Constant_Resolve(name, &out)) << name;
    EXPECT_EQ(Value_Kind(&out), KIND_REAL) << name;
    return out.value.real;
  }
};

TEST_F(ConstantTest, BuiltInsAreThe436InOrderWithDistinctValidNames) {
  // This has to stop the test on a mismatch, because the loop below indexes names up to 435.
  ASSERT_EQ(Code_Constant_Count(), 436);
  EXPECT_STREQ(Code_Constant_Name(0), "self");
  // Positions 362 and 363 are neighbours inside the table, so an entry added in one place and
  // dropped in another is noticed even when the total stays 436.
  EXPECT_STREQ(Code_Constant_Name(362), "lb_disp_time_ms");
  EXPECT_STREQ(Code_Constant_Name(363), "os_unknown");
  EXPECT_STREQ(Code_Constant_Name(435), "ds_type_queue");
  std::set<std::string> names;
  for (int32_t i = 0; i < 436; ++i) {
    EXPECT_TRUE(Code_Constant_IsValidName(Code_Constant_Name(i))) << Code_Constant_Name(i);
    names.insert(Code_Constant_Name(i));
  }
  // The set drops repeats, so its size reaches 436 only if no name occurs twice. A repeated name
  // would hide its earlier entry, as lookups go newest first.
  EXPECT_EQ(names.size(), 436u);
  EXPECT_EQ(names.count("bm_inv_dest_color"), 0u) << "only the -colour spelling exists";
}

// Colours keep red in the lowest byte: c_red is 255, and c_orange, 0x40A0FF, is red 255, green
// 160, blue 64. Numbered families run on from a base, so ev_user0 is 10 and ev_user15 is 10 + 15 =
// 25.
TEST_F(ConstantTest, BuiltInValues) {
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"self", -1}, {"local", -7}, {"true", 1}, {"pr_trianglefan", 6},
      {"c_aqua", 0xFFFF00}, {"c_red", 255}, {"c_silver", 0xC0C0C0}, {"c_orange", 0x40A0FF},
      {"bm_subtract", 3}, {"bm_zero", 1}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},
      {"se_equalizer", 64}, {"fa_center", 1}, {"fa_bottom", 2}, {"mb_any", -1},
      {"vk_anykey", 1}, {"vk_return", 13}, {"vk_backspace", 8}, {"vk_printscreen", 44}, {"vk_left", 37},
      {"vk_up", 38}, {"vk_f1", 112}, {"vk_f12", 123}, {"vk_numpad9", 105}, {"vk_divide", 111},
      {"vk_lshift", 160}, {"vk_rshift", 161}, {"vk_ralt", 165},
      {"gp_face1", 32769}, {"gp_axisrv", 32788},
      {"ev_step", 3}, {"ev_alarm", 2}, {"ev_collision", 4}, {"ev_keyrelease", 10},
      {"ev_global_release", 13}, {"ev_joystick1_left", 16}, {"ev_joystick1_button1", 21},
      {"ev_joystick1_button8", 28}, {"ev_joystick2_down", 34}, {"ev_joystick2_button8", 43},
      {"ev_global_middle_release", 58}, {"ev_mouse_wheel_down", 61},
      {"ev_no_more_health", 9}, {"ev_user0", 10}, {"ev_user15", 25}, {"ev_close_button", 30},
      {"ev_step_end", 2}, {"ev_gui", 64}, {"dll_stdcall", 1},
      {"fa_readonly", 1}, {"fa_archive", 32},
      {"cr_beam", -4}, {"cr_size_nesw", -6}, {"cr_size_all", -22},
      {"pt_shape_snow", 13}, {"ps_distr_invgaussian", 2}, {"ps_shape_line", 3}, {"ps_force_quadratic", 2},
      {"ps_deflect_horizontal", 1}, {"ps_change_motion", 2}, {"ef_snow", 11}, {"display_portrait_flipped", 3},
      {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}, {"phy_joint_frequency", 18},
      {"phy_debug_render_shapes", 1}, {"phy_debug_render_collision_pairs", 64},
      {"audio_falloff_exponent_distance_clamped", 6}, {"audio_new_system", 1},
      {"ov_achievements", 5}, {"lb_disp_time_ms", 3},
      {"os_unknown", -1}, {"os_windows", 0}, {"os_linux", 6}, {"os_win8native", 9},
      {"os_llvm_win32", 65536}, {"os_llvm_winphone", 65543},
      {"device_emulator", 256}, {"device_tablet", 2}, {"browser_not_a_browser", -1}, {"browser_ie_mobile", 10},
      {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002},
      {"achievement_challenge_launched", 1011}, {"achievement_type_achievement_score", 1},
      {"asset_unknown", -1}, {"asset_timeline", 8}, {"ds_type_map", 1}, {"ds_type_queue", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(RealOf(c.name), c.value) << c.name;
  // The float widened to double is about 3.14159274, so comparing with the double literal
  // 3.14159265 would fail.
  EXPECT_EQ(RealOf("pi"), static_cast<double>(3.14159265358979323846f)) << "pi in single precision";
  SValue out = {};
  EXPECT_FALSE(Code_Constant_Resolve("globalvar", &out)) << "no constant for -6";
}

TEST_F(ConstantTest, RegisteringAgainStartsOver) {
  Code_Constant_AddReal("extra", 1);
  Code_Constant_RegisterBuiltIns();
  // Had the second registration appended to the table, the count would be 436 + 1 + 436 = 873.
  EXPECT_EQ(Code_Constant_Count(), 436);
  SValue out = {};
  EXPECT_FALSE(Code_Constant_Resolve("extra", &out));
}

TEST_F(ConstantTest, ResolveIsCaseSensitiveFindNoCaseIsNot) {
  SValue out = {};
  // A failed lookup still writes out, so a caller that ignores the result reads a real 0 and not
  // an old value.
  EXPECT_FALSE(Code_Constant_Resolve("VK_LEFT", &out));
  EXPECT_EQ(Value_Kind(&out), KIND_REAL);
  EXPECT_EQ(out.value.real, 0) << "out is set to a real first";
  const SValue* found = Code_Constant_FindNoCase("VK_LEFT");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value.real, 37);
  EXPECT_EQ(Code_Constant_FindNoCase("vk_nothing"), nullptr);
  // A prefix of vk_left must not match; the whole name is compared.
  EXPECT_EQ(Code_Constant_FindNoCase("vk_lef"), nullptr);
  EXPECT_EQ(Code_Constant_FindNoCase(nullptr), nullptr);
  EXPECT_FALSE(Code_Constant_Resolve(nullptr, &out));
}

TEST_F(ConstantTest, LaterConstantsHideEarlierOnes) {
  ASSERT_TRUE(Code_Constant_DefineUser("c_red", "12"));
  EXPECT_EQ(RealOf("c_red"), 12);
  EXPECT_EQ(Code_Constant_FindNoCase("C_Red")->value.real, 12);
  // The count rises by one because the built-in c_red stays in the table behind the new entry and
  // isn't overwritten.
  EXPECT_EQ(Code_Constant_Count(), 437);
}

TEST_F(ConstantTest, NameValidity) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"a", true},        {"_", true},      {"_9", true},        {"Score_2", true},
               {"", false},        {nullptr, false}, {"9lives", false},   {"my const", false},
               {"a-b", false},     {"caf\xc3\xa9", false}, {"\xc3\xa9t\xc3\xa9", false}};
  // A valid name has letters, digits and underscores and doesn't begin with a digit. The two bytes
  // of a UTF-8 accented letter are refused both at the start and at the end, and null counts as
  // invalid.
  for (const Case& c : cases) EXPECT_EQ(Code_Constant_IsValidName(c.name), c.valid) << (c.name ? c.name : "(null)");
}

TEST_F(ConstantTest, DefineUserTrimsAndTakesTheValueText) {
  struct Case {
    const char* name;
    const char* value;
    const char* trimmed;
    double real;
  } cases[] = {
      {"  my_const \t", "-500", "my_const", -500}, {"half", " 0.5 ", "half", 0.5},  {"big", "1e3", "big", 1000},
      {"hex", "$FF", "hex", 255},                  {"hex2", "0x10", "hex2", 16},    {"none", nullptr, "none", 0},
      {"blank", "  ", "blank", 0},                 {"alias", "vk_left", "alias", 37},
  };
  for (const Case& c : cases) {
    // The value may be a signed or exponent number, hex with $ or 0x, or the name of a constant
    // already in the table, as vk_left gives 37. Null and blank values count as 0.
    ASSERT_TRUE(Code_Constant_DefineUser(c.name, c.value)) << c.name;
    EXPECT_EQ(RealOf(c.trimmed), c.real) << c.trimmed;
  }
  ASSERT_TRUE(Code_Constant_DefineUser("greeting", "\"hi there\""));
  SValue out = {};
  ASSERT_TRUE(Code_Constant_Resolve("greeting", &out));
  // The text member is read next, which is only meaningful for a string, so another kind ends the
  // test here.
  ASSERT_EQ(Value_Kind(&out), KIND_STRING);
  EXPECT_STREQ(out.value.text, "hi there");
  Value_Free(&out);
}

TEST_F(ConstantTest, UnreadableValueTextGivesZeroWithAWarning) {
  testing::internal::CaptureStdout();
  // An expression is not evaluated: the constant is still defined, but as 0 and not 3, and the
  // call returns true.
  ASSERT_TRUE(Code_Constant_DefineUser("odd", "1 + 2"));
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("WARNING: Constant odd has a value that cannot be read"), std::string::npos) << log;
  EXPECT_EQ(RealOf("odd"), 0);
}

TEST_F(ConstantTest, InvalidNamesShowTheMessageAndAddNothing) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{" 9lives ", "Constant name 9lives  is not valid."},
               {"two words", "Constant name two words  is not valid."},
               {"   ", "Constant name   is not valid."}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Code_Constant_DefineUser(c.text, "1"));
    std::string shown = testing::internal::GetCapturedStderr();
    // The message has two spaces after the name, and the name is trimmed first. A name of blanks
    // becomes empty, which leaves three spaces in a row.
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
  }
  EXPECT_EQ(Code_Constant_Count(), 436);
}

TEST_F(ConstantTest, PrepareDefinesTheGameConstantsUntilAnInvalidName) {
  GameOptions& options = Option_Get();
  // The options are shared by the whole program, so their pointers are saved before they are aimed
  // at arrays on this test's stack.
  char** savedNames = options.constantNames;
  char** savedValues = options.constantValues;
  int32_t savedCount = options.constantCount;
  char n0[] = "MAX_LEVEL", n1[] = "START_Y", n2[] = "1bad", n3[] = "never";
  char v0[] = "40", v1[] = "-500", v2[] = "0", v3[] = "1";
  char* names[] = {n0, n1, n2, n3};
  char* values[] = {v0, v1, v2, v3};
  options.constantNames = names;
  options.constantValues = values;
  options.constantCount = 2;
  EXPECT_TRUE(Code_Constant_Prepare());
  EXPECT_EQ(RealOf("MAX_LEVEL"), 40);
  EXPECT_EQ(RealOf("START_Y"), -500);
  // The third name, 1bad, now comes into range. Preparation returns false there, so the fourth is
  // not defined, though its own name is valid.
  options.constantCount = 4;
  // The capture keeps the expected error message out of the test output; its text is not checked
  // here.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Code_Constant_Prepare());
  testing::internal::GetCapturedStderr();
  SValue out = {};
  EXPECT_FALSE(Code_Constant_Resolve("never", &out)) << "preparation stops at the invalid name";
  // The checks above don't return early, so this restore is reached even after a failure. Without
  // it the options would point at arrays that end with the test.
  options.constantNames = savedNames;
  options.constantValues = savedValues;
  options.constantCount = savedCount;
}

}  // namespace
