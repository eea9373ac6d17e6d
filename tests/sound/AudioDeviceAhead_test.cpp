// The OpenAL device opened ahead (on the null back end): Open takes the context that was made, a device
// opened ahead and never taken is closed again, and asking twice opens one device.
#include <gtest/gtest.h>

#include "Files/Sound/Audio_Device.h"

namespace {

struct Case {
  const char* name;
  bool ahead;      // OpenAhead first
  bool twice;      // OpenAhead a second time
  bool open;       // then Open
  bool dropAhead;  // then DropAhead (a no-op once Open took the device)
};

TEST(AudioDeviceAhead, OpenTakesOrShutDownDropsTheDeviceOpenedAhead) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  const Case cases[] = {
      {"opened ahead, then taken", true, false, true, false},
      {"asked twice, opened once", true, true, true, false},
      {"taken, then a stray drop", true, false, true, true},
      {"opened ahead, never taken", true, false, false, true},
      {"opened directly", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ahead) d.OpenAhead();
    if (c.twice) d.OpenAhead();
    if (c.open) {
      EXPECT_TRUE(d.Open());
    }
    if (c.dropAhead) d.DropAhead();
    EXPECT_EQ(d.HasContext(), c.open);
    d.Close();
    EXPECT_FALSE(d.HasContext());
    EXPECT_TRUE(d.Open()) << "the device opens again after the case";
    d.Close();
  }
}

TEST(AudioDeviceAhead, CloseSettlesAnOpenStillInFlight) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  d.OpenAhead();
  d.Close();
  EXPECT_FALSE(d.HasContext());
  EXPECT_EQ(d.GetAlutError(), 0);
}

}  // namespace
