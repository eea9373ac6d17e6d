// Lookups of the skeleton data, key curves, and the corners of region attachments.
#include "engine/assets/Skeleton/Skeleton_Data.h"

#include <cmath>

#include "engine/assets/Skeleton/Skeleton_Atlas.h"

namespace SkeletonKit {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

float bezier(float p1, float p2, float t) {
  float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

float Curve::Apply(float t) const {
  if (kind == CurveKind::Stepped) return 0;
  if (kind == CurveKind::Linear) return t;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(s) rises monotonically from 0 to 1 (control times lie in 0..1): find s with x(s) = t by halving.
  float lo = 0, hi = 1, s = t;
  for (int i = 0; i < 24; ++i) {
    s = (lo + hi) / 2;
    if (bezier(cx1, cx2, s) < t) lo = s;
    else hi = s;
  }
  return bezier(cy1, cy2, s);
}

int32_t Timeline::Width() const {
  switch (kind) {
    case TimelineKind::Rotate: return 1;
    case TimelineKind::Translate:
    case TimelineKind::Scale: return 2;
    case TimelineKind::Colour: return 4;
    default: return 0;
  }
}

void RegionAttachment::UpdateOffset() {
  float ow = 1, oh = 1, left = 0, bottom = 0, w = 1, h = 1;
  if (region && region->originalWidth > 0 && region->originalHeight > 0) {
    ow = static_cast<float>(region->originalWidth);
    oh = static_cast<float>(region->originalHeight);
    left = region->offsetX / ow;
    bottom = region->offsetY / oh;
    w = region->width / ow;
    h = region->height / oh;
  }
  // The trimmed rectangle inside the untrimmed one, in the attachment's space.
  float x0 = (-0.5f + left) * width * scaleX, y0 = (-0.5f + bottom) * height * scaleY;
  float x1 = x0 + w * width * scaleX, y1 = y0 + h * height * scaleY;
  float c = std::cos(rotation * kDegToRad), s = std::sin(rotation * kDegToRad);
  const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
  for (int i = 0; i < 4; ++i) {
    float px = corners[i * 2], py = corners[i * 2 + 1];
    offset[i * 2] = px * c - py * s + x;
    offset[i * 2 + 1] = px * s + py * c + y;
  }
  if (!region) return;
  float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
  // Unturned: bottom-left (u, v2), top-left (u, v), top-right (u2, v), bottom-right (u2, v2). A region
  // turned a quarter clockwise in the page has its image's top-left at the page rectangle's top-right.
  const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
  const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
  for (int i = 0; i < 8; ++i) uvs[i] = region->rotate ? turned[i] : plain[i];
}

void Skin::Add(int32_t slot, const std::string& name, std::unique_ptr<Attachment> attachment) {
  attachments[{slot, name}] = std::move(attachment);
}

Attachment* Skin::Get(int32_t slot, const std::string& name) const {
  auto it = attachments.find({slot, name});
  return it == attachments.end() ? nullptr : it->second.get();
}

int32_t SkeletonData::FindBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

int32_t SkeletonData::FindSlot(const std::string& name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

Skin* SkeletonData::FindSkin(const std::string& name) const {
  for (const auto& s : skins)
    if (s->name == name) return s.get();
  return nullptr;
}

Animation* SkeletonData::FindAnimation(const std::string& name) const {
  for (const auto& a : animations)
    if (a->name == name) return a.get();
  return nullptr;
}

}  // namespace SkeletonKit
