// Drawing vector sprites: each placed shape of a frame is transformed on the processor and sent as
// triangle lists; clip layers count up and down in the stencil buffer, and what they clip draws where
// the stencil equals the number of open layers.
#include <cmath>
#include <vector>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Matrix.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Vector/Vector_Blob.h"

namespace {

// Draws one frame of a vector sprite, or a grid of copies of it. DrawVector builds a matrix from
// twips to screen, walks the frame's instances in order and hands each to DrawVectorShapes, which
// transforms the vertices, picks the paint for each fill and sends the triangles. Clip layers pass
// through the same shape drawing with colour and depth writes off, so that they mark just the
// stencil. The render and sampler states changed on the way belong to the shared state cache, so
// DrawVector saves them first and puts them back at the end.
constexpr float kTwips = 0.05f;
// Render-state slots and the device values the stencil uses.
constexpr int32_t kDepthWrite = 4, kColourWrite = 24, kStencil = 25, kStencilPass = 28, kStencilFunc = 29,
                  kStencilRef = 30;
constexpr int32_t kCmpEqual = 3, kCmpAlways = 8, kOpKeep = 1, kOpIncr = 7, kOpDecr = 8;
// The order matters: DrawVector takes the depth write from saved[0] and the colour mask from
// saved[1].
constexpr int32_t kSavedSlots[] = {kDepthWrite, kColourWrite, kStencil, kStencilPass, kStencilFunc, kStencilRef};

uint8_t channel(uint32_t c, int shift) { return static_cast<uint8_t>(c >> shift & 0xFF); }

// A channel modulated by a device channel: 255 leaves it whole, 0 clears it.
int32_t modulate(uint32_t c, uint32_t device, int shift) {
  // The + 1 lets a shift replace the division by 255: 255 * 256 >> 8 stays 255, and 200 under a
  // device value of 127 gives 200 * 128 >> 8 = 100.
  return static_cast<int32_t>((channel(c, shift) * (channel(device, shift) + 1u)) >> 8);
}

SMatrix fromVector(const SVectorMatrix& v) {
  SMatrix m;
  Matrix_BuildIdentity(&m);
  // Points are row vectors here, so the translation sits in row 3 and b and c land transposed: x'
  // = a x + c y + tx, y' = b x + d y + ty.
  m.m[0][0] = v.a, m.m[0][1] = v.b;
  m.m[1][0] = v.c, m.m[1][1] = v.d;
  m.m[3][0] = v.tx, m.m[3][1] = v.ty;
  return m;
}

void transform(const SMatrix& m, const std::vector<float>& in, std::vector<float>& out) {
  out.resize(in.size());
  for (size_t i = 0; i + 1 < in.size(); i += 2) {
    float x = in[i], y = in[i + 1];
    out[i] = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    out[i + 1] = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
  }
}

// A solid colour through the instance's colour transform, after modulation by the device colour.
uint32_t solidColour(uint32_t c, uint32_t device, const SVectorInstance& inst) {
  uint32_t out = 0;
  const int shifts[4] = {16, 8, 0, 24};  // R, G, B, A
  for (int k = 0; k < 4; ++k) {
    int32_t mod = modulate(c, device, shifts[k]);
    // The multiplier has 256 as 1.0: a channel of 100 with multiply 128 and add 20 gives 50 + 20 =
    // 70. The sum can leave 0..255 either way, so it is clamped before packing, or it would spill
    // into the neighbouring channels.
    int32_t v = ((inst.multiply[k] * mod) >> 8) + inst.add[k];
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    out |= static_cast<uint32_t>(v) << shifts[k];
  }
  return out;
}

uint32_t lineColour(uint32_t c, uint32_t device) {
  uint32_t out = 0;
  for (int s : {0, 8, 16, 24}) out |= static_cast<uint32_t>(modulate(c, device, s)) << s;
  return out;
}

void untextured(const std::vector<float>& xy, const std::vector<uint16_t>& tris, uint32_t colour) {
  auto* v = static_cast<SVertexColour*>(GR_DrawSink_Alloc(4, nullptr, 16, static_cast<int32_t>(tris.size())));
  if (!v) return;
  float z = GR_DrawSink_Depth();
  // Indices are expanded into a plain list: two triangles over four shared vertices write six
  // entries, which is why the allocation counts indices and not vertices.
  for (size_t i = 0; i < tris.size(); ++i) v[i] = {xy[2 * tris[i]], xy[2 * tris[i] + 1], z, colour};
}

// Texture coordinates: the fill matrix on the untransformed vertex, then u x su + ou, v x sv + ov.
void textured(int32_t texture, const std::vector<float>& xy, const std::vector<float>& local,
              const std::vector<uint16_t>& tris, const SVectorMatrix& fm, float su, float sv, float ou, float ov,
              uint32_t colour) {
  const STextureEntry* e = GR_Texture_GetEntry(texture);
  if (!e || !e->valid) return;
  float fu = GR_Texture_GetWidth(texture), fv = GR_Texture_GetHeight(texture);
  su *= fu, ou *= fu;
  sv *= fv, ov *= fv;
  auto* v = static_cast<SVertexTex*>(
      GR_DrawSink_Alloc(4, GR_Texture_GetHandle(texture), 24, static_cast<int32_t>(tris.size())));
  if (!v) return;
  float z = GR_DrawSink_Depth();
  for (size_t i = 0; i < tris.size(); ++i) {
    // Position comes from the transformed xy but paint from the local vertex, under the same
    // index, so the fill stays fixed to the shape however the sprite is moved or turned.
    float x = local[2 * tris[i]], y = local[2 * tris[i] + 1];
    float u = fm.a * x + fm.c * y + fm.tx, w = fm.b * x + fm.d * y + fm.ty;
    v[i] = {xy[2 * tris[i]], xy[2 * tris[i] + 1], z, colour, u * su + ou, w * sv + ov};
  }
}

void setAddress(int32_t value) {
  GR_StateCache().SetSamplerState(0, 2, value);
  GR_StateCache().SetSamplerState(0, 3, value);
}

}  // namespace

void CSprite::DrawVectorShapes(const SVectorInstance& inst, const SMatrix& drawMatrix, uint32_t device) const {
  if (!inst.drawn || !vectorData) return;
  SVectorItem& item = vectorData->items[static_cast<size_t>(inst.item)];
  if (item.kind != EVectorItem::Shape) return;
  SMatrix local = fromVector(inst.matrix), m;
  // The instance's own placement within the frame applies first, then the matrix for the whole
  // sprite.
  Matrix_Multiply(&m, &local, &drawMatrix);
  std::vector<float> xy;
  for (SVectorSubShape& sub : item.subShapes)
    for (const SVectorPart& part : sub.parts) {
      // The fill goes out before the line of the same part, so the outline lies on top.
      if (part.fillStyle >= 0 && !part.triangles.empty()) {
        SVectorFillStyle& fill = sub.fills[static_cast<size_t>(part.fillStyle)];
        transform(m, part.vertices, xy);
        if (fill.type == EVectorFill::Solid) {
          untextured(xy, part.triangles, solidColour(fill.colour, device, inst));
        } else if (fill.type == EVectorFill::Gradient) {
          CreateGradientTexture(fill);
          setAddress(1);
          // Gradient space runs from -16384 to 16384: times 1 / 32768 plus 0.5, those ends become
          // 0 and 1, and the centre 0 becomes 0.5.
          if (fill.texture >= 0)
            textured(fill.texture, xy, part.vertices, part.triangles, fill.matrix, 1.0f / 32768, 1.0f / 32768, 0.5f,
                     0.5f, device);
        } else if (fill.type == EVectorFill::Bitmap && fill.bitmapItem >= 0) {
          const SVectorItem& bitmap = vectorData->items[static_cast<size_t>(fill.bitmapItem)];
          if (bitmap.kind == EVectorItem::Bitmap && bitmap.texture >= 0) {
            setAddress(fill.bitmapFillKind == 1 || fill.bitmapFillKind == 3 ? 1 : 0);
            // The fill matrix yields bitmap pixels, so dividing by the size gives the share of the
            // bitmap: pixel 32 of a 64 wide bitmap becomes 0.5.
            textured(bitmap.texture, xy, part.vertices, part.triangles, fill.matrix,
                     1.0f / static_cast<float>(bitmap.width), 1.0f / static_cast<float>(bitmap.height), 0, 0,
                     device);
          }
        }
      }
      if (part.lineStyle >= 0 && !part.lineTriangles.empty()) {
        transform(m, part.lineVertices, xy);
        untextured(xy, part.lineTriangles, lineColour(sub.lineColours[static_cast<size_t>(part.lineStyle)], device));
      }
    }
}

void CSprite::DrawVector(int32_t frame, float xo, float yo, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) const {
  if (!vectorData || vectorData->frames.empty() || vectorData->items.empty()) return;
  int32_t frames = static_cast<int32_t>(vectorData->frames.size());
  // The remainder keeps the sign of frame, so negatives need the added count: with 5 frames, 7
  // gives 2, and -1 gives -1 + 5 = 4.
  int32_t wrapped = frame % frames;
  const SVectorFrame& f = vectorData->frames[static_cast<size_t>(wrapped < 0 ? wrapped + frames : wrapped)];
  CRenderStateCache& rs = GR_StateCache();
  int32_t saved[std::size(kSavedSlots)];
  for (size_t i = 0; i < std::size(kSavedSlots); ++i) saved[i] = rs.GetRenderState(kSavedSlots[i]);
  int32_t savedU = rs.GetSamplerState(0, 2), savedV = rs.GetSamplerState(0, 3);
  int32_t colourMask = saved[1], depthWrite = saved[0];
  uint32_t device = GR_Colour_ToARGBFloat(colour, alpha);

  SMatrix a, b, c, t;
  // The origin is in pixels but vertices are in twentieths, so it is divided by kTwips and removed
  // before scaling; scale and rotation then turn about it. With xo 10 and xscale 2, a vertex at
  // 300 becomes (300 - 200) * 0.05 * 2 = 10 pixels from x.
  Matrix_BuildTranslation(&a, -xo / kTwips, -yo / kTwips, 0);
  Matrix_BuildScaling(&b, kTwips * xscale, kTwips * yscale, 1);
  Matrix_Multiply(&t, &a, &b);
  Matrix_BuildRotationZ(&c, angle);
  Matrix_Multiply(&a, &t, &c);
  Matrix_BuildTranslation(&b, x, y, 0);
  Matrix_Multiply(&t, &a, &b);

  auto writesOff = [&] {
    rs.SetRenderState(kColourWrite, 0);
    rs.SetRenderState(kDepthWrite, 0);
  };
  auto writesBack = [&] {
    // Goes back to the values the caller had set, not to fixed ones, so a caller's colour mask
    // holds for the visible shapes too.
    rs.SetRenderState(kColourWrite, colourMask);
    rs.SetRenderState(kDepthWrite, depthWrite);
  };
  // Layers still clipping, in the order they opened. The pointers refer to the frame's own
  // instance list, which does not change during the draw.
  std::vector<const SVectorInstance*> open;
  // Undoes a layer by drawing its shapes again with decrement, which takes back what opening it
  // added. The reference then drops by one to match the layers left, and the test returns to equal
  // without changing the stencil.
  auto closeLayer = [&](const SVectorInstance& layer) {
    rs.SetRenderState(kStencilFunc, kCmpAlways);
    rs.SetRenderState(kStencilPass, kOpDecr);
    writesOff();
    DrawVectorShapes(layer, t, device);
    writesBack();
    rs.SetRenderState(kStencilRef, rs.GetRenderState(kStencilRef) - 1);
    rs.SetRenderState(kStencilFunc, kCmpEqual);
    rs.SetRenderState(kStencilPass, kOpKeep);
  };
  auto closeUpTo = [&](int32_t depth, bool all) {
    while (!open.empty()) {
      // A layer ends once an instance lies deeper than its clipDepth: with clipDepth 5 it still
      // clips depth 5 and closes at depth 6. Layers need not end in the reverse order of opening,
      // so the search covers the whole list and starts again after each removal.
      size_t i = 0;
      while (i < open.size() && !all && open[i]->clipDepth >= depth) ++i;
      if (i == open.size()) break;
      const SVectorInstance* layer = open[i];
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      closeLayer(*layer);
    }
    // With no layer open the stencil test goes off, so unclipped instances draw whatever the
    // buffer holds.
    if (open.empty()) rs.SetRenderState(kStencil, 0);
  };

  for (const SVectorInstance& inst : f.instances) {
    // Must run before the instance is drawn or opened as a layer, or layers that ended earlier
    // would still clip it.
    closeUpTo(inst.depth, false);
    if (inst.clipDepth > 0) {
      rs.SetRenderState(kStencil, 1);
      rs.SetRenderState(kStencilFunc, kCmpAlways);
      rs.SetRenderState(kStencilPass, kOpIncr);
      writesOff();
      DrawVectorShapes(inst, t, device);
      writesBack();
      open.push_back(&inst);
      // The reference is the number of open layers. From a stencil of 0, a pixel covered once by
      // each of two layers holds 2 and passes; one covered by a single layer holds 1 and is
      // rejected, so nested layers intersect.
      rs.SetRenderState(kStencilRef, static_cast<int32_t>(open.size()));
      rs.SetRenderState(kStencilFunc, kCmpEqual);
      rs.SetRenderState(kStencilPass, kOpKeep);
    } else {
      DrawVectorShapes(inst, t, device);
    }
  }
  // Closes the layers that last to the end of the frame, so their counts do not stay in the
  // stencil for later drawing.
  closeUpTo(0, true);
  for (size_t i = 0; i < std::size(kSavedSlots); ++i) rs.SetRenderState(kSavedSlots[i], saved[i]);
  rs.SetSamplerState(0, 2, savedU);
  rs.SetSamplerState(0, 3, savedV);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float areaLeft,
                              float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const {
  // A zero tile size would divide by zero in fmod and in the column and row counts below.
  if (xscale == 0 || yscale == 0 || width <= 0 || height <= 0) return;
  float tw = std::fabs(xscale) * static_cast<float>(width), th = std::fabs(yscale) * static_cast<float>(height);
  // Distance from a tile's left edge to its origin on screen. With width 32 and xorigin 8 it is 8
  // at scale 1, and -8 + 32 = 24 at scale -1, where the tile is mirrored.
  float ox = static_cast<float>(xorigin) * xscale + (xscale < 0 ? tw : 0);
  float oy = static_cast<float>(yorigin) * yscale + (yscale < 0 ? th : 0);
  auto start = [](float d, float size) {
    float r = std::fmod(d, size);
    if (r < 0) r += size;
    // Yields a start above -size and at most 0, so the first tile covers the area's edge: for size
    // 32, 10 gives -22, 0 gives 0 and -10 gives -10.
    return r > 0 ? r - size : r;
  };
  float sx = start(x - areaLeft - ox, tw), sy = start(y - areaTop - oy, th);
  // The extra column makes up for the start lying up to a tile left of the area: 100 wide with
  // tiles of 32 needs 4 + 1 = 5. Tiles may reach past the area, as nothing here cuts them.
  int32_t cols = static_cast<int32_t>(std::ceil(areaWidth / tw)) + 1;
  int32_t rows = static_cast<int32_t>(std::ceil(areaHeight / th)) + 1;
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i)
      DrawVector(frame, static_cast<float>(xorigin), static_cast<float>(yorigin),
                 areaLeft + ox + sx + static_cast<float>(i) * tw, areaTop + oy + sy + static_cast<float>(j) * th, xscale,
                 yscale, 0, colour, alpha);
}
