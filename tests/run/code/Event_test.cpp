/*
 * Exercises the path from an action list in the game data to a run: CEvent::Load reads a list at
 * an offset, Compile prepares its code and Execute runs it with the relative flag cleared. The
 * fixture puts a small hand-built data block in place of a game. Whether a loaded action is bound
 * by index or taken as text depends on a native table being installed before Load. Library
 * initialisation texts, kept in a list of their own, are tested at the end.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/code/Code_ErrorEntry.h"
#include "run/code/CodeTestSupport.h"

namespace {

using namespace codetest;

// Data holding one action list {2, A, B} at offset 16; A names code index 1 and text "first();",
// B code index 2 and text "second();". An empty action list {0} lies at offset 8, and a list whose
// record would run past the data at offset 32.
std::vector<uint8_t> actionData() {
  // Untouched bytes stay 0, and that alone forms the empty list at offset 8.
  std::vector<uint8_t> data(256, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&data[at], &v, 4); };
  put(16, 2);
  put(20, 64);
  put(24, 128);
  // Within an action record the code index lies at +32 and the offset of the text at +60.
  put(64 + 32, 1);
  put(64 + 60, 200);
  put(128 + 32, 2);
  put(128 + 60, 220);
  put(32, 1);
  // The record would start at 240, so its code index at 240 + 32 = 272 lies past the 256 bytes.
  put(36, 240);
  std::memcpy(&data[200], "first();", 9);
  std::memcpy(&data[220], "second();", 10);
  return data;
}

class Events : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    std::vector<uint8_t> data = actionData();
    Runner_SetGameData(data.data(), data.size());
  }
};

CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);

bool gRelativeSeen = true;
void readRelative(CInstance*, CInstance*) { gRelativeSeen = Event_GetRelative(); }

const char* objectNames(int32_t index) { return index == 4 ? "obj_a" : "<undefined>"; }

TEST_F(Events, OnlyTheFirstActionRuns) {
  NativeTable table(3);
  table.Install();
  auto* event = new CEvent();
  ASSERT_TRUE(event->Load(16));
  EXPECT_STREQ(event->text, "");
  ASSERT_NE(event->code, nullptr);
  EXPECT_EQ(event->code->codeIndex, 1);
  EXPECT_TRUE(event->Compile()) << "code from an index needs no compile";
  EXPECT_TRUE(event->Execute(kSelf, kSelf));
  EXPECT_EQ(NativeTable::lastCalled, 1);
  // Loading again replaces the code; the earlier one is destroyed with no leak.
  ASSERT_TRUE(event->Load(16));
  EXPECT_EQ(Code_RegistryCount(), 1);
  delete event;
  EXPECT_EQ(Code_RegistryCount(), 0);
}

TEST_F(Events, EmptyOrDamagedActionLists) {
  NativeTable table(3);
  table.Install();
  CEvent event;
  EXPECT_TRUE(event.Load(8));
  EXPECT_EQ(event.code, nullptr);
  EXPECT_TRUE(event.Execute(kSelf, kSelf));
  EXPECT_FALSE(event.Load(32)) << "the first record runs past the data";
  EXPECT_FALSE(Loader_View().Ok());
}

TEST_F(Events, RelativeFlagIsClearedWhileTheEventRuns) {
  std::vector<SCompiledCode> entries = {Code_EventEntry("a", readRelative), Code_EventEntry("b", readRelative)};
  Code_SetCompiledTable(entries.data(), 2);
  CEvent event;
  ASSERT_TRUE(event.Load(16));
  Event_SetRelative(true);
  // Starts as true so that a false afterwards can only come from the function called during the
  // run.
  gRelativeSeen = true;
  EXPECT_TRUE(event.Execute(kSelf, kSelf));
  EXPECT_FALSE(gRelativeSeen);
  EXPECT_TRUE(Event_GetRelative());
}

TEST_F(Events, CompileErrorIsFatalAndNamesObjectEventAndAction) {
  SCodeHooks services{};
  services.objectName = objectNames;
  Code_SetHooks(&services);
  CEvent event;
  ASSERT_TRUE(event.Load(16));
  EXPECT_STREQ(event.text, "first();");
  // Object 4 is the one index objectNames has a name for, and event type 3 appears as Step. The
  // action counts from 0 in the context and from 1 in the message.
  Event_Context() = SEventContext{4, 3, 0, 0};
  EXPECT_FALSE(event.Compile());
  EXPECT_STREQ(event.code->name, "Object.obj_a.Step.0");
  EXPECT_FALSE(event.code->compiled);
  EXPECT_TRUE(Error_FatalShown());
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  std::string shown = Error_LastShown();
  std::string expected = std::string(92, '#') +
                         "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object obj_a:\n\n\n"
                         "COMPILATION ERROR in code action\nError in code at line 1:\n   first();\n\nat position ";
  EXPECT_EQ(shown.rfind(expected, 0), 0u) << shown;
}

TEST_F(Events, LibraryInitialisationCode) {
  EXPECT_FALSE(Library_RunInitCode()) << "no list";
  Library_AddInitCode("");
  EXPECT_TRUE(Library_RunInitCode());
  EXPECT_FALSE(Error_Occurred()) << "an empty text is skipped";
  Library_AddInitCode("#?");
  Library_AddInitCode("#!");
  EXPECT_TRUE(Library_RunInitCode());
  EXPECT_TRUE(Error_FatalShown());
  // The text shown belongs to the first bad entry, so the second, "#!", adds no message of its
  // own, and the run still returned true.
  std::string shown = Error_LastShown();
  EXPECT_EQ(shown.rfind("COMPILATION ERROR in library initialization code\nError in code at line 1:\n   #?\n\n", 0), 0u)
      << shown;
  Library_FreeInitCode();
  EXPECT_FALSE(Library_RunInitCode());
}

}  // namespace
