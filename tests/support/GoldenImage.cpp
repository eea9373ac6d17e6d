/*
 * Reads and writes PNGs through libpng's simplified API and compares a drawn picture with a stored
 * one. Golden_Compare builds the stored picture's path, then either overwrites that file or
 * decodes it, checks the size and counts the differing pixels. On a mismatch of size or pixels it
 * leaves the drawn picture in the working directory as NAME.actual.png.
 */
#include "support/GoldenImage.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace {

std::string GoldenPath(const std::string& name) {
  const char* source = std::getenv("KESTRUN_SOURCE");
  // An unset or empty variable falls back to the working directory, giving
  // ./tests/golden/NAME.png.
  std::string root = source && *source ? source : ".";
  return root + "/tests/golden/" + name + ".png";
}

bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set between the two read calls: libpng converts to this format whatever the file
  // holds, and PNG_IMAGE_SIZE depends on it (4 x 4 pixels give 64 bytes).
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int32_t>(image.width);
  *height = static_cast<int32_t>(image.height);
  return true;
}

}  // namespace

bool Golden_WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  // A 64 x 48 picture needs 12288 bytes; the cast widens the product before it is multiplied.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

std::string Golden_Compare(const std::string& name, const std::vector<uint8_t>& rgba, int32_t width,
                           int32_t height, GoldenTolerance tolerance) {
  std::string path = GoldenPath(name);
  const char* update = std::getenv("KESTRUN_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    return Golden_WritePng(path, rgba, width, height) ? "" : "cannot write " + path;
  }
  std::vector<uint8_t> golden;
  int32_t goldenWidth = 0, goldenHeight = 0;
  if (!ReadPng(path, &golden, &goldenWidth, &goldenHeight)) return "no golden image " + path;
  std::string actualPath = name + ".actual.png";
  if (goldenWidth != width || goldenHeight != height) {
    Golden_WritePng(actualPath, rgba, width, height);
    return "size " + std::to_string(width) + "x" + std::to_string(height) + ", golden " +
           std::to_string(goldenWidth) + "x" + std::to_string(goldenHeight);
  }
  int64_t different = 0;
  for (size_t p = 0; p + 3 < golden.size() && p + 3 < rgba.size(); p += 4) {
    for (int c = 0; c < 4; ++c) {
      // With a tolerance of 8, 200 against 208 passes and 209 differs; the break counts a pixel
      // once however many channels are off.
      if (std::abs(int(golden[p + c]) - int(rgba[p + c])) > tolerance.channelTolerance) {
        ++different;
        break;
      }
    }
  }
  if (different <= tolerance.maxDifferentPixels) return "";
  Golden_WritePng(actualPath, rgba, width, height);
  return std::to_string(different) + " pixels differ from " + path + " (this picture: " + actualPath + ")";
}
