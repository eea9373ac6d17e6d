// Drawing particle systems: sprite particles through their sprite, shape particles as textured quads of
// the built-in shape textures. Start-up makes the shapes available; each texture is made when it is
// first asked for (drawn by code when the runner's built-in image table has none), so a game that draws
// no shape pays for none.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

constexpr int32_t kShapeSize = 64;
constexpr int32_t kTextureCount = PARTICLE_SHAPE_COUNT + 1;
constexpr int32_t kTriangleList = 4;

struct ShapeTextures {
  STexture* textures[kTextureCount] = {};
  bool available = false;  // between start-up and shut-down
};

ShapeTextures& shapes() {
  static ShapeTextures s;
  return s;
}

STexture*& shapeTexture(int32_t i) { return shapes().textures[i]; }

// A "RAW " block of 64 x 64 pixels given as 0xAARRGGBB (stored red, green, blue, alpha).
STexture* textureFromPixels(const uint32_t* pixels) {
  std::vector<uint8_t> block(16 + kShapeSize * kShapeSize * 4);
  const uint32_t header[4] = {0, kShapeSize, kShapeSize, 0};
  std::memcpy(block.data(), header, 16);
  std::memcpy(block.data(), "RAW ", 4);
  for (int32_t i = 0; i < kShapeSize * kShapeSize; ++i) {
    uint32_t p = pixels[i];
    uint8_t* o = block.data() + 16 + i * 4;
    o[0] = static_cast<uint8_t>(p >> 16), o[1] = static_cast<uint8_t>(p >> 8), o[2] = static_cast<uint8_t>(p);
    o[3] = static_cast<uint8_t>(p >> 24);
  }
  STextureInfo info{0, 0};
  return Textures_CreateFromImage(block.data(), block.size(), &info, kTextureKindImage);
}

// The texture of shape i (the last index is the plain white square), made on first use.
STexture* shapeTextureMade(int32_t i) {
  STexture*& t = shapeTexture(i);
  if (t || !shapes().available) return t;
  std::vector<uint32_t> pixels(kShapeSize * kShapeSize);
  if (i == PARTICLE_SHAPE_COUNT) {
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    t = textureFromPixels(pixels.data());
    return t;
  }
  t = GR_Texture_CreateBuiltin(i + 1);
  if (!t && Particle_DrawShapeImage(i, pixels.data())) t = textureFromPixels(pixels.data());
  return t;
}

// Draws the particles of a system in its order; false when a particle ends the drawing early.
bool drawParticles(const SParticleSystem* s) {
  bool additive = false;
  const size_t n = s->particles.size();
  bool completed = true;
  for (size_t k = 0; k < n; ++k) {
    const SParticle& p = s->particles[s->oldToNew ? k : n - 1 - k];
    if (p.life <= 0) {
      completed = false;
      break;
    }
    const SParticleType* t = Particle_GetType(p.type);
    if (!t) continue;
    const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
    int32_t frame = 0;
    STexture* texture = nullptr;
    if (sprite) {
      if (sprite->frameCount <= 0) {
        completed = false;
        break;
      }
      if (!t->animate) {
        frame = p.subImageSeed;
      } else if (t->stretch) {
        frame = sprite->frameCount * p.age / p.life + p.subImageSeed;
      } else {
        frame = p.subImageSeed + p.age;
      }
    } else {
      if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT) {
        completed = false;
        break;
      }
      texture = shapeTextureMade(t->shape);
    }
    float w1 = Particle_Wiggle(static_cast<float>((p.age + 2 * p.wiggleSeed) % 16) * 0.25f);
    float w2 = Particle_Wiggle(static_cast<float>((p.wiggleSeed + p.age) % 16) * 0.25f);
    float angle = p.angle + (t->relative ? p.direction : 0.0f) + t->angWiggle * w1;
    float size = p.size + t->sizeWiggle * w2;
    if (t->additive != additive) {
      additive = t->additive;
      GR_Draw_SetBlendMode(additive ? 1 : 0);
    }
    float x = p.x + s->x, y = p.y + s->y;
    if (sprite) {
      sprite->Draw(frame, x, y, t->xscale * size, t->yscale * size, angle, static_cast<uint32_t>(p.colour), p.alpha);
      continue;
    }
    float cx = static_cast<float>(static_cast<int32_t>(x)), cy = static_cast<float>(static_cast<int32_t>(y));
    float hx = 32.0f * t->xscale * size, hy = 32.0f * t->yscale * size;
    float ox[4] = {-hx, hx, hx, -hx}, oy[4] = {-hy, -hy, hy, hy};
    if (std::fabs(angle) >= 0.01f) {
      float a = angle * 0.017453292f, c = std::cos(a), sn = std::sin(a);
      for (int32_t i = 0; i < 4; ++i) {
        float rx = ox[i] * c + oy[i] * sn, ry = -ox[i] * sn + oy[i] * c;
        ox[i] = rx, oy[i] = ry;
      }
    }
    uint32_t colour = GR_Colour_ToARGB(static_cast<uint32_t>(p.colour), GR_Colour_FloatToByte(p.alpha));
    auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kTriangleList, texture, 24, 6));
    static constexpr int32_t kCorner[6] = {0, 1, 2, 2, 3, 0};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    float z = GR_DrawSink_Depth();
    for (int32_t i = 0; i < 6; ++i) {
      int32_t c = kCorner[i];
      v[i] = {cx + ox[c], cy + oy[c], z, colour, kU[c], kV[c]};
    }
  }
  GR_Draw_SetBlendMode(0);
  return completed;
}

}  // namespace

STexture* Particle_ShapeTexture(int32_t shape) {
  return shape >= 0 && shape < kTextureCount ? shapeTextureMade(shape) : nullptr;
}

void ParticleSystem_Draw(int32_t system) {
  if (const SParticleSystem* s = Particle_GetSystem(system)) drawParticles(s);
}

void Particle_CreateShapeTextures() { shapes().available = true; }

void Particle_Shutdown() {
  Particle_ClearAll();
  shapes().available = false;
  for (int32_t i = 0; i < kTextureCount; ++i) {
    if (!shapeTexture(i)) continue;
    GR_DrawSink_Forget(shapeTexture(i));
    Textures_Free(shapeTexture(i));
    shapeTexture(i) = nullptr;
  }
}
