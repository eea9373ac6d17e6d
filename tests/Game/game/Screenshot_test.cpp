// F8 in a level: the screenshot goes to the file picked in the save dialog, even one inside the current
// folder, and a cancelled dialog saves nothing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Files/FileAccess.h"
#include "support/TestSupport.h"
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kF8 = 119;

class ScreenshotTest : public CircuitTest {
 protected:
  ScreenshotTest() { game.DrawFrames(true); }
  void SetUp() override {
    CircuitTest::SetUp();
    Dialogs_ClearQueue();
    char* cwd = getcwd(nullptr, 0);
    oldCwd = cwd ? cwd : "/";
    std::free(cwd);
    folder = std::filesystem::canonical(dir.path()).string();
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  void TearDown() override {
    Dialogs_ClearQueue();
    LoadSave_FreeWhiteLists();
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  }
  // F8 with the save dialog answering answer.
  void screenshot(const DialogAnswer& answer) {
    Dialogs_QueueAnswer(answer);
    pressKey(kF8);
    game.Frames(1);
  }

  TempDir dir;
  std::string folder;  // the current folder during the test
  std::string oldCwd;
};

TEST_F(ScreenshotTest, F8SavesThePickedFile) {
  DialogAnswer picked;
  picked.text = folder + "/shots/f8.png";
  screenshot(picked);
  EXPECT_EQ(Dialogs_LastShown().kind, DialogKind::SaveFile);
  std::string bytes = ReadFileText(picked.text);
  ASSERT_GE(bytes.size(), 8u) << "no screenshot at " << picked.text;
  EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
  EXPECT_FALSE(std::filesystem::exists(std::string(GetSaveDirectory()) + "shots/f8.png"))
      << "the picked file is not moved into the save area";

  DialogAnswer cancelled;
  cancelled.accepted = false;
  screenshot(cancelled);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) names.push_back(e.path().string());
  EXPECT_EQ(names, (std::vector<std::string>{folder + "/shots", folder + "/shots/f8.png"}));
}

}  // namespace
}  // namespace circuit_test
