// Applying animations to a skeleton, and the animation state: tracks that play animations over time and
// cross-fade from the previous animation of a track for the mix time set between the two.
//
// Key values are relative to the setup pose: a rotate key adds its angle to the setup rotation, a
// translate key its x and y to the setup position, a scale key multiplies the setup scale. Before its
// first key a timeline changes nothing; after its last key it holds the last value. With alpha below 1 a
// value moves that fraction of the way from the current pose (angles the short way round).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Skeleton/Skeleton_Data.h"

namespace SkeletonKit {

class Skeleton;

// Poses the skeleton with the animation at time (seconds; wrapped into the duration when looping).
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, bool loop, float alpha);

class AnimationStateData {
 public:
  explicit AnimationStateData(const SkeletonData* d) : data(d) {}
  // The mix time from one animation to another; false when either name is unknown.
  bool SetMix(const std::string& from, const std::string& to, float duration);
  float GetMix(const Animation* from, const Animation* to) const;
  const SkeletonData* data;
  float defaultMix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> mixes;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  float time = 0;
  const Animation* previous = nullptr;  // the animation faded out, null when none
  bool previousLoop = false;
  float previousTime = 0;
  float mixTime = 0, mixDuration = 0;
};

class AnimationState {
 public:
  explicit AnimationState(const AnimationStateData* d) : data(d) {}
  // Starts the animation on the track (growing the tracks), fading from what the track played.
  void SetAnimation(int32_t track, const Animation* animation, bool loop);
  // Advances every track by delta seconds (negative goes back).
  void Update(float delta);
  void Apply(Skeleton& skeleton) const;
  // The track's entry, null outside the tracks or for an empty track.
  const TrackEntry* GetCurrent(int32_t track) const;
  int32_t TrackCount() const { return static_cast<int32_t>(tracks.size()); }

 private:
  const AnimationStateData* data;
  std::vector<TrackEntry> tracks;
};

}  // namespace SkeletonKit
