// Golden images: a picture a test draws is compared with a reviewed PNG kept beside the tests
// (tests/golden/NAME.png). Small differences of rasterisation are tolerated: a pixel differs when one of
// its channels is off by more than `channelTolerance`, and the picture matches while no more than
// `maxDifferentPixels` pixels differ. With KESTRUN_UPDATE_GOLDEN=1 in the environment the picture is
// written as the new golden image instead (and the comparison passes), so that it can be reviewed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GoldenTolerance {
  int channelTolerance = 8;
  int64_t maxDifferentPixels = 0;
};

// `rgba` holds width*height pixels, 4 bytes each (red, green, blue, alpha), top row first. Returns an
// empty text on a match, else what differs (a missing golden file, another size, the count of pixels).
std::string Golden_Compare(const std::string& name, const std::vector<uint8_t>& rgba, int32_t width,
                           int32_t height, GoldenTolerance tolerance = {});

// Writes RGBA pixels as a PNG (true on success); used for golden files and for the failing picture.
bool Golden_WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height);
