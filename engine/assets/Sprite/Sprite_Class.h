// CSprite: an animated image of frames with an origin, a bounding box, a bounding radius for culling and
// optional per-pixel collision masks. Bitmap sprites draw from texture-page entries of the game data or
// from run-time textures made from their frame bitmaps; vector sprites draw their frames of placed shapes
// (engine/assets/Vector); skeleton sprites draw their skeleton's pose.
//
// A frame index given to any operation is reduced modulo the frame count (frame -1 is the last frame);
// the mask of frame f is mask f modulo the mask count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"

class CBitmap32;
class CSkeletonSprite;
class IBitmapLoader;
struct TBitmap;
struct SMatrix;
struct SVectorData;
struct SVectorFillStyle;
struct SVectorInstance;
struct SVectorItem;

inline constexpr int32_t kSpriteSkeletonFrames = 0x7FFFFFFF;

struct SSpriteRect {
  int32_t left, top, right, bottom;
};

class CSprite {
 public:
  CSprite() = default;
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;
  virtual ~CSprite();

  // From an SPRT record of `size` bytes inside the game data (`base` is the data's first byte, for the
  // page-entry offsets); false when the record is cut short.
  bool LoadFromData(const uint8_t* record, size_t size);
  // Reads the file from the save area, else the game folder, and decodes it; false when neither has it or
  // it does not decode.
  bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                    int32_t xorigin, int32_t yorigin, bool alphaFlag);
  bool LoadPNG(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
               int32_t xorigin, int32_t yorigin, bool alphaFlag);
  bool LoadJPEG(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                int32_t xorigin, int32_t yorigin, bool alphaFlag);
  bool LoadGIF(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
               int32_t xorigin, int32_t yorigin, bool alphaFlag);
  // Tries PNG, JPEG and GIF by their signatures.
  bool LoadImage(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                 int32_t xorigin, int32_t yorigin, bool alphaFlag);
  bool LoadFromImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                     bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool alphaFlag);
  void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool alphaFlag);
  void CreateFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                        int32_t xorigin, int32_t yorigin, bool alphaFlag);
  // False (nothing added) for a sprite that has frames but holds no frame bitmaps.
  bool AddFrameFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool alphaFlag);
  void Merge(const CSprite* other);
  void SetAlphaFromSprite(const CSprite* other);
  void CopyFrom(const CSprite* other);
  bool ExtractBitmapsFromTextures();
  void Clear();

  void CreateTextures();
  void InitLocalTPE();
  void FreeTextures();
  void FreeMasks();
  // The texture id of the frame, or -1 (vector, skeleton, no frames, or drawn from page entries).
  int32_t GetFrameTextureId(int32_t frame) const;
  // The frame's page entry when it draws from one, else null.
  const TPageEntry* GetFrameEntry(int32_t frame) const;
  TBitmap* GetFrameBitmap(int32_t frame) const;
  SSpriteRect GetFrameBounds(int32_t frame) const;

  void SetBoundingBox(const SSpriteRect& rect);
  void SetBBoxMode(int32_t mode);
  void SetPrecise(bool precise);
  void SetCollisionMask(bool separate, int32_t mode, const SSpriteRect& rect, int32_t shape, int32_t tolerance);
  void CreateMasks();
  void ComputeBoundingBox();
  void ComputeRadius();

  bool PreciseCollision(int32_t frameA, const SSpriteRect& boxA, int32_t xA, int32_t yA, float xscaleA,
                        float yscaleA, float angleA, const CSprite* b, int32_t frameB, const SSpriteRect& boxB,
                        int32_t xB, int32_t yB, float xscaleB, float yscaleB, float angleB) const;
  bool PointCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                      float angle, int32_t px, int32_t py) const;
  bool RectangleCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const SSpriteRect& rect) const;
  bool EllipseCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const SSpriteRect& rect) const;
  bool LineCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                     float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

  void Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
            float alpha) const;
  void DrawSimple(int32_t frame, float x, float y) const;
  void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha) const;
  void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                float yscale, uint32_t colour, float alpha) const;
  void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
  void DrawPos(int32_t frame, const float corners[8], uint32_t colour, float alpha) const;
  void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                 float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                 float alpha) const;

  // Vector sprites: a blob of `size` bytes (false, with the reason on the console, when it is not a whole
  // blob), a ".tbs" file read as sprite files are, the run-length masks, and the drawing of one frame.
  bool LoadVector(const uint8_t* blob, size_t size, int32_t xorigin, int32_t yorigin);
  bool LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin);
  void LoadVectorMasks();
  void FreeVectorData();
  void DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha) const;
  void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                       float areaWidth, float areaHeight, uint32_t colour, float alpha) const;
  void DrawVectorShapes(const SVectorInstance& instance, const SMatrix& drawMatrix, uint32_t deviceColour) const;
  static uint32_t GradientColourAt(const SVectorFillStyle& fill, int32_t p);
  static void CreateGradientTexture(SVectorFillStyle& fill);
  bool CreateBitmapFillTexture(SVectorItem& item) const;

  // The frame index reduced modulo the frame count; 0 without frames.
  int32_t WrapFrame(int32_t frame) const;
  bool HasMasks() const { return masksPresent && !masks.empty(); }
  // The mask byte of frame f at (u, v), which must lie inside the frame.
  bool MaskAt(int32_t frame, int32_t u, int32_t v) const;
  bool DrawsFromPageEntries() const { return !entries.empty() && !localTPEs; }

  int32_t bboxMode = 0;
  SSpriteRect bbox{0, 0, 0, 0};
  int32_t frameCount = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t xorigin = 0;
  int32_t yorigin = 0;
  int32_t radius = 0;
  bool precise = true;
  bool masksPresent = false;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool localTPEs = false;
  std::vector<std::vector<uint8_t>> masks;
  std::vector<CBitmap32*> bitmaps;
  std::vector<int32_t> textures;
  std::vector<const TPageEntry*> entries;
  std::vector<TPageEntry*> ownedEntries;
  const char* name = nullptr;
  int32_t index = 0;
  int32_t kind = 0;
  CSkeletonSprite* skeleton = nullptr;  // owned; skeleton kind only, null when its data did not load
  SVectorData* vectorData = nullptr;
  bool vectorFromData = false;

 private:
  void freeBitmaps();
  void freeOwnedEntries();
  void loadSkeleton(const uint8_t* record, size_t size);
  void afterFramesChanged();
  void buildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>& mask, const CBitmap32* bitmap,
                 int32_t shape, int32_t tolerance, const SSpriteRect& box) const;
  void reportDrawError() const;
  void drawVectorCulled(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha) const;
};

