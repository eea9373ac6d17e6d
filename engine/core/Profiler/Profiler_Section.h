// A runner section timed by the profiler: entered when it begins if profiling is active this frame, left
// when it ends if it was entered. The ids are the sections' numbers in the profile the debugger reads.
#pragma once
#include <cstdint>

#include "engine/core/Profiler/Profiler.h"

enum EProfilerSection : int32_t {
  kSectionCollisionEvents = 0,
  kSectionCollisionTest = 1,
  kSectionBoundingBox = 2,
  kSectionPreciseCollision = 3,
  kSectionStepRow = 4,
  kSectionMotion = 5,
  kSectionDeferred = 7,
  kSectionAlarms = 8,
  kSectionMouse = 9,
  kSectionOutsideBoundary = 10,
  kSectionParticles = 11,
  kSectionRoomDraw = 12,
  kSectionViewDraw = 13,
  kSectionBatchFlush = 14,
  kSectionSpriteDraw = 15,
  kSectionSpriteDrawSimple = 16,
  kSectionSoundTick = 17,
  kSectionFrameStart = 25,
  kSectionFrameEnd = 26,
};

class ProfilerSection {
 public:
  explicit ProfilerSection(EProfilerSection id) : entered_(ProfilerActive()) {
    if (entered_) CProfiler::Enter(kProfileSection, id);
  }
  ~ProfilerSection() {
    if (entered_ && ProfilerActive()) CProfiler::Leave();
  }
  ProfilerSection(const ProfilerSection&) = delete;
  ProfilerSection& operator=(const ProfilerSection&) = delete;

 private:
  bool entered_;
};
