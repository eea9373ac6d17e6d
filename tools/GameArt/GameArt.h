// The game's build-time pictures and sounds: every sprite frame, background and sound of the game's data
// file, drawn or synthesised by code in one style (dark navy panels, blue edges, white captions; circuit
// signals in teal when low and aqua when high).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GameArt/GameArt_Canvas.h"

struct ArtSprite {
  const char* name;
  int width;
  int height;
  int frames;
};

// The game's sprites in index order.
const std::vector<ArtSprite>& GameArt_Sprites();
// Draws one frame of a sprite onto a clear canvas of the sprite's size.
void GameArt_DrawSprite(const ArtSprite& sprite, int frame, ArtCanvas* canvas);

struct ArtBackground {
  const char* name;
  int width;
  int height;
};
const std::vector<ArtBackground>& GameArt_Backgrounds();
void GameArt_DrawBackground(const ArtBackground& background, ArtCanvas* canvas);

// The game's icon on a clear square canvas of any size.
void GameArt_DrawIcon(ArtCanvas* canvas);

// The game's two sounds as 16-bit mono PCM WAV files (22050 Hz).
std::vector<uint8_t> GameArt_SoundYay();
std::vector<uint8_t> GameArt_SoundNoNo();

// The palette shared by every picture (0xAARRGGBB).
namespace art {
inline constexpr uint32_t kPanel = ArtRgb(0x18213A);
inline constexpr uint32_t kPanelHi = ArtRgb(0x253457);
inline constexpr uint32_t kEdge = ArtRgb(0x3C8DF0);
inline constexpr uint32_t kEdgeDim = ArtRgb(0x26456E);
inline constexpr uint32_t kWhite = ArtRgb(0xFFFFFF);
inline constexpr uint32_t kGrey = ArtRgb(0x8A94A8);
inline constexpr uint32_t kLow = ArtRgb(0x008080);   // a low signal (teal)
inline constexpr uint32_t kHigh = ArtRgb(0x00FFFF);  // a high signal (aqua)
inline constexpr uint32_t kGreen = ArtRgb(0x3DDC6B);
inline constexpr uint32_t kRed = ArtRgb(0xE8463C);
inline constexpr uint32_t kYellow = ArtRgb(0xFFD23C);
inline constexpr uint32_t kOrange = ArtRgb(0xFF8A2A);
inline constexpr uint32_t kWater = ArtRgb(0x2F6FD8);
inline constexpr uint32_t kBrick = ArtRgb(0x8B5A3C);
}  // namespace art
