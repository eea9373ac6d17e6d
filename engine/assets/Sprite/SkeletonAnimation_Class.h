// Skeleton sprites: the skeleton data of a sprite (CSkeletonSprite) and the pose state of each instance
// drawing it (CSkeletonInstance). Poses follow the frame number the caller passes (an instance's
// image_index): one animation cycle lasts round(duration x room speed) frames, 30 frames a second without
// a room. Drawing puts each posed region on the batch as one textured quad; collisions use the polygons
// of the bounding-box attachments.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Skeleton/Skeleton_Animation.h"
#include "engine/assets/Skeleton/Skeleton_Atlas.h"
#include "engine/assets/Skeleton/Skeleton_Pose.h"

class CSkeletonSprite {
 public:
  CSkeletonSprite() = default;
  CSkeletonSprite(const CSkeletonSprite&) = delete;
  CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;
  ~CSkeletonSprite();

  // From "folder/base.json" beside "folder/base.atlas" (the path's extension is dropped).
  bool LoadFromFile(const char* path);
  // The atlas "%s%s.atlas" and the skeleton "%s%s.json" of folder and base name, read from the save
  // area, else the game folder; logs the first region and page, then the default skin or the error.
  bool LoadFiles(const std::string& baseName, const std::string& folder);
  // From the skeleton block of a sprite record: the stored JSON text (jsonLength bytes), the stored atlas
  // text (atlasLength bytes) and the page image (a PNG of imageSize bytes) back to back, with the page's
  // size. The texts are restored in copies (engine/scramble); every page of the atlas takes the image.
  // False, with "Error: <reason>" on the console, when a text does not read.
  bool LoadFromData(const uint8_t* stored, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageSize,
                    int32_t pageWidth, int32_t pageHeight);
  // From texts in memory (pages found through the folder); false and the error text on failure.
  bool IsValid() const { return atlas && data; }

  // Draws the instance being drawn when it is an instance of this skeleton, else the first animation.
  void Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
            float alpha) const;
  // A temporary pose of the named animation and skin (null or unknown: the first animation, the default skin).
  void DrawPose(const char* animation, const char* skin, int32_t frame, float x, float y, float xscale,
                float yscale, float angle, uint32_t colour, float alpha) const;
  void DrawCollisionPose(const char* animation, int32_t frame, float x, float y, float xscale, float yscale,
                         float angle) const;
  static void DrawAttachments(const SkeletonKit::Skeleton& skeleton, uint32_t colour, float alpha);
  static void DrawBounds(const SkeletonKit::SkeletonBounds& bounds);

  // Shared with the instances posed from them, which may outlive a replaced or deleted sprite.
  std::shared_ptr<SkeletonKit::Atlas> atlas;
  std::shared_ptr<SkeletonKit::SkeletonData> data;
};

class CSkeletonInstance {
 public:
  // Keeps the data and its atlas alive; bone data maps change the shared setup values.
  CSkeletonInstance(std::shared_ptr<SkeletonKit::SkeletonData> data, std::shared_ptr<SkeletonKit::Atlas> atlas);
  // A copy with the other's data, lastFrame and drawCollision, without its run-time attachments.
  static CSkeletonInstance* CopyConstruct(const CSkeletonInstance& other);
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  int32_t GetFrameCount() const;
  // Null: the first animation. An unknown name changes nothing.
  void SetAnimation(const char* name);
  void SetAnimationExt(const char* name, int32_t track);
  void SetAnimationMix(const char* from, const char* to, float duration);
  void SetSkin(const char* name);
  void SetAttachment(const char* slot, const char* attachment);
  // An attachment showing a sprite frame, found by SetAttachment under its name.
  void CreateAttachment(const char* name, int32_t sprite, int32_t frame, float x, float y, float xscale,
                        float yscale, float rotation);
  std::string GetSkinName() const;
  std::string GetAnimationName(int32_t track) const;
  std::string GetAttachmentName(const char* slot) const;
  // Bone maps: false for an unknown bone or a map index that holds no map.
  bool GetBoneData(const char* bone, int32_t map) const;
  bool SetBoneData(const char* bone, int32_t map);
  bool GetBoneState(const char* bone, int32_t map) const;
  bool SetBoneState(const char* bone, int32_t map);

  void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle);
  // Left, top, right, bottom of the posed bounding polygons, each rounded; false when there are none.
  bool GetBoundingBox(int32_t out[4], int32_t frame, float x, float y, float xscale, float yscale, float angle);

  std::shared_ptr<SkeletonKit::SkeletonData> dataOwner;
  std::shared_ptr<SkeletonKit::Atlas> atlasOwner;
  int32_t lastFrame = 0;
  bool drawCollision = false;
  SkeletonKit::SkeletonData* data;
  SkeletonKit::Skeleton skeleton;
  SkeletonKit::SkeletonBounds bounds;
  const SkeletonKit::Animation* current = nullptr;
  SkeletonKit::AnimationStateData stateData;
  SkeletonKit::AnimationState state;

 private:
  bool inUpdateEvent = false;
  std::vector<std::unique_ptr<SkeletonKit::RegionAttachment>> created;
  std::vector<std::unique_ptr<SkeletonKit::Atlas>> createdAtlases;
};

// A pose: frame, position, scales and angle in degrees.
struct SSkeletonPose {
  int32_t frame;
  float x, y, xscale, yscale, angle;
};

// Collision tests; each poses the skeleton first.
bool Skeleton_PointHit(CSkeletonInstance* s, const SSkeletonPose& p, float px, float py);
bool Skeleton_LineHit(CSkeletonInstance* s, const SSkeletonPose& p, float x1, float y1, float x2, float y2);
bool Skeleton_RectangleHit(CSkeletonInstance* s, const SSkeletonPose& p, float x1, float y1, float x2, float y2);
bool Skeleton_EllipseHit(CSkeletonInstance* s, const SSkeletonPose& p, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
bool Skeleton_SkeletonHit(CSkeletonInstance* s, const SSkeletonPose& p, CSkeletonInstance* other,
                          const SSkeletonPose& otherPose);
bool Skeleton_SpriteHit(CSkeletonInstance* s, const SSkeletonPose& p, int32_t sprite, const int32_t rect[4],
                        const SSkeletonPose& spritePose);
