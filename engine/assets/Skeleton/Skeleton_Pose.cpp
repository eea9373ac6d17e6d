// Setup pose, skins, world transforms and bounding polygons of a skeleton.
#include "engine/assets/Skeleton/Skeleton_Pose.h"

#include <algorithm>
#include <cmath>

namespace SkeletonKit {

namespace {

// Turns shared setup data into a posed skeleton and tests shapes against it. The constructor
// copies bones and slots out of the data and applies the setup pose; callers then change local
// values and run UpdateWorldTransform, which rewrites each bone's world matrix. RegionVertices and
// SkeletonBounds::Update read those matrices, so they give stale positions if they run before it.
// The point and segment queries work on the polygons kept by the last Update.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) share a point.
bool segmentsMeet(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  // The sign tells on which side of line a-b the point c lies; zero means it is on the line.
  auto cross = [](float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  };
  float d1 = cross(x3, y3, x4, y4, x1, y1), d2 = cross(x3, y3, x4, y4, x2, y2);
  float d3 = cross(x1, y1, x2, y2, x3, y3), d4 = cross(x1, y1, x2, y2, x4, y4);
  // A proper crossing needs the ends of each segment on opposite sides of the other. For
  // (0,0)-(2,2) and (0,2)-(2,0), d1 = -4, d2 = 4, d3 = 4 and d4 = -4, so they cross.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  auto onSegment = [](float ax, float ay, float bx, float by, float px, float py) {
    return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py && py <= std::max(ay, by);
  };
  // A zero puts an end on the other's line, though perhaps beyond its ends, so the range check
  // decides. Touching ends and collinear overlaps count as meeting.
  return (d1 == 0 && onSegment(x3, y3, x4, y4, x1, y1)) || (d2 == 0 && onSegment(x3, y3, x4, y4, x2, y2)) ||
         (d3 == 0 && onSegment(x1, y1, x2, y2, x3, y3)) || (d4 == 0 && onSegment(x1, y1, x2, y2, x4, y4));
}

}  // namespace

// The angle of the bone's x axis in world space, mirroring included: with yDown set and no flips,
// a root bone turned by 90 reads -90.
float Bone::WorldRotation() const { return std::atan2(c, a) * kRadToDeg; }
// The length of the transformed x axis, so a negative scale reads as positive.
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// Bones and slots keep pointers into the data's vectors, so the data must outlive the skeleton and
// those vectors must not reallocate.
Skeleton::Skeleton(const SkeletonData* d) : data(d) {
  for (const BoneData& bd : data->bones) {
    Bone b;
    b.data = &bd;
    b.parent = bd.parent;
    bones.push_back(b);
  }
  for (size_t i = 0; i < data->slots.size(); ++i) {
    Slot s;
    s.data = &data->slots[i];
    s.bone = data->slots[i].bone;
    slots.push_back(s);
    // Must be filled before SetToSetupPose, which writes drawOrder by slot index.
    drawOrder.push_back(static_cast<int32_t>(i));
  }
  SetToSetupPose();
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones) {
    b.x = b.data->x, b.y = b.data->y, b.rotation = b.data->rotation;
    b.scaleX = b.data->scaleX, b.scaleY = b.data->scaleY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].colour = slots[i].data->colour;
    const std::string& name = slots[i].data->attachment;
    // Looked up through the current skin, so the result depends on the skin set at the time; an
    // empty name clears the slot.
    slots[i].attachment = name.empty() ? nullptr : GetAttachment(static_cast<int32_t>(i), name);
    drawOrder[i] = static_cast<int32_t>(i);
  }
}

bool Skeleton::SetSkin(const std::string& name) {
  const Skin* s = data->FindSkin(name);
  if (!s) return false;
  SetSkin(s);
  return true;
}

// Slots change just on the step from no skin to a skin, and those the new skin has no setup
// attachment for keep what they show. Replacing or clearing a skin affects later lookups;
// SetSlotsToSetupPose applies it to the slots.
void Skeleton::SetSkin(const Skin* newSkin) {
  // A first skin shows the setup attachments it has.
  if (!skin && newSkin)
    for (size_t i = 0; i < slots.size(); ++i) {
      const std::string& name = slots[i].data->attachment;
      if (Attachment* a = name.empty() ? nullptr : newSkin->Get(static_cast<int32_t>(i), name)) slots[i].attachment = a;
    }
  skin = newSkin;
}

Attachment* Skeleton::GetAttachment(int32_t slot, const std::string& name) const {
  if (skin)
    if (Attachment* a = skin->Get(slot, name)) return a;
  return data->defaultSkin ? data->defaultSkin->Get(slot, name) : nullptr;
}

void Skeleton::UpdateWorldTransform() {
  // One forward pass is enough because a parent stands before its children; otherwise a child
  // would use its parent's old matrix.
  for (Bone& bone : bones) {
    float r = bone.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    float la = cs * bone.scaleX, lb = -sn * bone.scaleY, lc = sn * bone.scaleX, ld = cs * bone.scaleY;
    if (bone.parent < 0) {
      // flipY and yDown cancel out when both are set. Mirroring is applied at roots and reaches
      // children through the parent matrix. With y = 50, yDown and a root bone at y 20, worldY is
      // 50 - 20 = 30.
      float fx = flipX ? -1.0f : 1.0f, fy = (flipY != yDown) ? -1.0f : 1.0f;
      bone.a = fx * la, bone.b = fx * lb, bone.c = fy * lc, bone.d = fy * ld;
      bone.worldX = x + fx * bone.x;
      bone.worldY = y + fy * bone.y;
      continue;
    }
    const Bone& p = bones[static_cast<size_t>(bone.parent)];
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
    bone.a = p.a * la + p.b * lc, bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc, bone.d = p.c * lb + p.d * ld;
  }
}

void Skeleton::RegionVertices(const Slot& slot, const RegionAttachment& region, float out[8]) const {
  const Bone& b = bones[static_cast<size_t>(slot.bone)];
  for (int i = 0; i < 4; ++i) {
    float px = region.offset[i * 2], py = region.offset[i * 2 + 1];
    out[i * 2] = b.a * px + b.b * py + b.worldX;
    out[i * 2 + 1] = b.c * px + b.d * py + b.worldY;
  }
}

void SkeletonBounds::Update(const Skeleton& skeleton) {
  polygons.clear();
  // An inverted box, so the first vertex replaces all four limits.
  minX = minY = 1e30f;
  maxX = maxY = -1e30f;
  for (const Slot& slot : skeleton.slots) {
    if (!slot.attachment || slot.attachment->kind != AttachmentKind::BoundingBox) continue;
    const auto& box = static_cast<const BoundingBoxAttachment&>(*slot.attachment);
    const Bone& b = skeleton.bones[static_cast<size_t>(slot.bone)];
    std::vector<float> poly(box.vertices.size());
    for (size_t i = 0; i + 1 < box.vertices.size(); i += 2) {
      float px = box.vertices[i], py = box.vertices[i + 1];
      poly[i] = b.a * px + b.b * py + b.worldX;
      poly[i + 1] = b.c * px + b.d * py + b.worldY;
      minX = std::min(minX, poly[i]), maxX = std::max(maxX, poly[i]);
      minY = std::min(minY, poly[i + 1]), maxY = std::max(maxY, poly[i + 1]);
    }
    polygons.push_back(std::move(poly));
  }
  // Without polygons the inverted limits would remain, so the box becomes zero; callers check
  // Polygons() to tell this from a real box.
  if (polygons.empty()) minX = minY = maxX = maxY = 0;
}

bool SkeletonBounds::ContainsPoint(float px, float py) const {
  for (const auto& poly : polygons) {
    bool inside = false;
    size_t n = poly.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      float xi = poly[i * 2], yi = poly[i * 2 + 1], xj = poly[j * 2], yj = poly[j * 2 + 1];
      // Even-odd rule: count the edges crossed to the right of the point. Comparing both ends with
      // the same < counts a shared vertex once and skips horizontal edges, so yj - yi is never
      // zero here. In a square from 0 to 10, point (5,5) crosses just the right edge, hence
      // inside.
      if ((yi < py) != (yj < py) && px < xi + (py - yi) / (yj - yi) * (xj - xi)) inside = !inside;
    }
    if (inside) return true;
  }
  return false;
}

bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  for (const auto& poly : polygons) {
    size_t n = poly.size() / 2;
    // j trails i and starts at the last vertex, so the closing edge is tested too.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
      if (segmentsMeet(x1, y1, x2, y2, poly[j * 2], poly[j * 2 + 1], poly[i * 2], poly[i * 2 + 1])) return true;
  }
  return false;
}

}  // namespace SkeletonKit
