// mkgameart FONT OUTDIR: draws every sprite frame and background of the game as PNG files and writes its
// two sounds as WAV files into OUTDIR (named as the game's data description expects them: <sprite>_<frame>.png,
// <background>.png, <sound>.wav). FONT is the TrueType face of the captions.
// mkgameart --icon SIZE OUT.png: draws the game's icon, SIZE pixels square.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/GameArt/GameArt.h"

namespace {

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int writeIcon(const char* sizeText, const char* path) {
  int size = std::atoi(sizeText);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "mkgameart: an icon is 16 to 1024 pixels square\n");
    return 2;
  }
  ArtCanvas canvas(size, size);
  GameArt_DrawIcon(&canvas);
  std::string error;
  if (!canvas.WritePng(path, &error)) {
    std::fprintf(stderr, "mkgameart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) return writeIcon(argv[2], argv[3]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkgameart FONT OUTDIR\n       mkgameart --icon SIZE OUT.png\n");
    return 2;
  }
  std::string error;
  if (!ArtCanvas_SetFont(argv[1], &error)) {
    std::fprintf(stderr, "mkgameart: %s\n", error.c_str());
    return 1;
  }
  std::string dir = std::string(argv[2]) + "/";
  int written = 0;
  for (const ArtSprite& s : GameArt_Sprites()) {
    for (int f = 0; f < s.frames; ++f) {
      ArtCanvas canvas(s.width, s.height);
      GameArt_DrawSprite(s, f, &canvas);
      std::string path = dir + s.name + "_" + std::to_string(f) + ".png";
      if (!canvas.WritePng(path, &error)) {
        std::fprintf(stderr, "mkgameart: %s\n", error.c_str());
        return 1;
      }
      ++written;
    }
  }
  for (const ArtBackground& b : GameArt_Backgrounds()) {
    ArtCanvas canvas(b.width, b.height);
    GameArt_DrawBackground(b, &canvas);
    if (!canvas.WritePng(dir + b.name + ".png", &error)) {
      std::fprintf(stderr, "mkgameart: %s\n", error.c_str());
      return 1;
    }
  }
  if (!writeBytes(dir + "snd_yay.wav", GameArt_SoundYay()) || !writeBytes(dir + "snd_nono.wav", GameArt_SoundNoNo())) {
    std::fprintf(stderr, "mkgameart: cannot write the sounds\n");
    return 1;
  }
  ArtCanvas_CloseFont();
  std::printf("mkgameart: wrote %d sprite frames, %zu backgrounds and 2 sounds\n", written,
              GameArt_Backgrounds().size());
  return 0;
}
