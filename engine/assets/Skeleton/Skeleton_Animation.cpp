// Timelines applied to a posed skeleton, and the tracks of the animation state.
#include "engine/assets/Skeleton/Skeleton_Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Skeleton/Skeleton_Pose.h"

namespace SkeletonKit {

namespace {

// The index of the last key at or before time, -1 before the first key.
int32_t keyAt(const Timeline& t, float time) {
  // Needs times in ascending order. With keys at 0, 0.5 and 1, time 0.5 finds the key at 1 as the
  // first later one, so the result is index 1.
  auto it = std::upper_bound(t.times.begin(), t.times.end(), time);
  return static_cast<int32_t>(it - t.times.begin()) - 1;
}

// The timeline's value i (of its width) at time, interpolated along the key's curve.
float valueAt(const Timeline& t, int32_t key, float time, int32_t i) {
  int32_t w = t.Width();
  // Values lie flat, w per key: with a width of 2, value 1 of key 2 is at index 5.
  float v0 = t.values[static_cast<size_t>(key * w + i)];
  // The last key has nothing to interpolate towards, so its value holds from then on.
  if (key + 1 >= static_cast<int32_t>(t.times.size())) return v0;
  float t0 = t.times[static_cast<size_t>(key)], t1 = t.times[static_cast<size_t>(key + 1)];
  float v1 = t.values[static_cast<size_t>((key + 1) * w + i)];
  // Two keys at the same time give 0 instead of a division by zero.
  float f = t1 > t0 ? (time - t0) / (t1 - t0) : 0;
  float p = t.curves[static_cast<size_t>(key)].Apply(std::clamp(f, 0.0f, 1.0f));
  if (t.kind == TimelineKind::Rotate) {
    // Takes the shorter way round: from 350 to 10 the difference is 20, not -340, so halfway gives
    // 360. The result is not wrapped back.
    float d = std::remainder(v1 - v0, 360.0f);
    return v0 + d * p;
  }
  return v0 + (v1 - v0) * p;
}

float mixAngle(float current, float target, float alpha) {
  // From 170 to -170 at alpha 0.5 this turns by 10 to 180, rather than back through 0.
  return current + std::remainder(target - current, 360.0f) * alpha;
}

void applyTimeline(const Timeline& t, Skeleton& s, float time, float alpha) {
  int32_t key = keyAt(t, time);
  // Before its first key a timeline leaves the pose as it finds it.
  if (key < 0) return;
  if (t.kind == TimelineKind::Attachment) {
    Slot& slot = s.slots[static_cast<size_t>(t.target)];
    const std::string& name = t.names[static_cast<size_t>(key)];
    // Attachments cannot be blended, so alpha is ignored and the switch is immediate, even early
    // in a mix. An empty name removes the attachment.
    slot.attachment = name.empty() ? nullptr : s.GetAttachment(t.target, name);
    return;
  }
  if (t.kind == TimelineKind::Colour) {
    Colour& c = s.slots[static_cast<size_t>(t.target)].colour;
    float* parts[4] = {&c.r, &c.g, &c.b, &c.a};
    // Moves each channel from its current value towards the key's by alpha; 1 replaces it.
    for (int i = 0; i < 4; ++i) *parts[i] += (valueAt(t, key, time, i) - *parts[i]) * alpha;
    return;
  }
  Bone& b = s.bones[static_cast<size_t>(t.target)];
  const BoneData& d = *b.data;
  if (t.kind == TimelineKind::Rotate) {
    // Rotation and translation keys are offsets from the bone's data, while scale keys multiply
    // it: a data scale of 2 and a key of 1.5 aim at 3.
    b.rotation = mixAngle(b.rotation, d.rotation + valueAt(t, key, time, 0), alpha);
  } else if (t.kind == TimelineKind::Translate) {
    b.x += (d.x + valueAt(t, key, time, 0) - b.x) * alpha;
    b.y += (d.y + valueAt(t, key, time, 1) - b.y) * alpha;
  } else {
    b.scaleX += (d.scaleX * valueAt(t, key, time, 0) - b.scaleX) * alpha;
    b.scaleY += (d.scaleY * valueAt(t, key, time, 1) - b.scaleY) * alpha;
  }
}

}  // namespace

void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, bool loop, float alpha) {
  if (loop && animation.duration > 0) {
    // The remainder keeps the sign of time, so -0.25 in a duration of 1 becomes 0.75 after the
    // correction. A time equal to the duration wraps to 0.
    time = std::fmod(time, animation.duration);
    if (time < 0) time += animation.duration;
  }
  for (const Timeline& t : animation.timelines) applyTimeline(t, skeleton, time, alpha);
}

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
  const Animation* a = data->FindAnimation(from);
  const Animation* b = data->FindAnimation(to);
  if (!a || !b) return false;
  // The pair is ordered, so the way back needs its own entry; setting the same pair again
  // overwrites it. The keys are addresses, so the animations must not move.
  mixes[{a, b}] = duration;
  return true;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
  auto it = mixes.find({from, to});
  return it == mixes.end() ? defaultMix : it->second;
}

void AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
  if (track < 0 || track >= 1024) return;
  // Tracks skipped over by the growth stay in the list without an animation and are passed over.
  if (track >= TrackCount()) tracks.resize(static_cast<size_t>(track) + 1);
  TrackEntry& e = tracks[static_cast<size_t>(track)];
  // Built apart because the old entry is still read below. If that entry was itself mixing, its
  // own previous animation is dropped.
  TrackEntry next;
  next.animation = animation;
  next.loop = loop;
  if (e.animation && animation) {
    next.mixDuration = data->GetMix(e.animation, animation);
    // A mix duration of 0 leaves previous unset, so the new animation takes over at once.
    if (next.mixDuration > 0) {
      next.previous = e.animation;
      next.previousLoop = e.loop;
      next.previousTime = e.time;
    }
  }
  e = next;
}

void AnimationState::Update(float delta) {
  for (TrackEntry& e : tracks) {
    if (!e.animation) continue;
    e.time += delta;
    if (!e.previous) continue;
    e.previousTime += delta;
    e.mixTime += delta;
    if (e.mixTime >= e.mixDuration) e.previous = nullptr;
  }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  // Tracks apply in index order, so a higher track overrides a lower one wherever both key the
  // same property.
  for (const TrackEntry& e : tracks) {
    if (!e.animation) continue;
    if (!e.previous) {
      ApplyAnimation(*e.animation, skeleton, e.time, e.loop, 1);
      continue;
    }
    ApplyAnimation(*e.previous, skeleton, e.previousTime, e.previousLoop, 1);
    // The old animation is posed in full, then the new one blended over it: 0.1 into a mix of 0.4
    // gives alpha 0.25. SetAnimation keeps a previous animation only when mixDuration is above 0,
    // so the division holds.
    ApplyAnimation(*e.animation, skeleton, e.time, e.loop, std::clamp(e.mixTime / e.mixDuration, 0.0f, 1.0f));
  }
}

const TrackEntry* AnimationState::GetCurrent(int32_t track) const {
  if (track < 0 || track >= TrackCount() || !tracks[static_cast<size_t>(track)].animation) return nullptr;
  // Points into the track list, so a SetAnimation that grows the list invalidates it.
  return &tracks[static_cast<size_t>(track)];
}

}  // namespace SkeletonKit
