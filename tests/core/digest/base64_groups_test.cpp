// Base64 decoding by whole groups: every text length, every place of a stop character and every output
// size give the bytes that a decoder of one character at a time gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Digest.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reference: one character at a time, a group's bytes written while room remains.
std::vector<uint8_t> decodeOneByOne(const char* text, int32_t outSize, bool terminate) {
  std::vector<uint8_t> out(static_cast<size_t>(outSize), 0xEE);
  int32_t limit = outSize - 1, written = 0, have = 0;
  uint32_t group = 0;
  for (const char* p = text;; ++p) {
    const char* at = *p ? std::strchr(kAlphabet, *p) : nullptr;
    if (!at) break;
    group = (group << 6) | static_cast<uint32_t>(at - kAlphabet);
    if (++have == 4) {
      for (int s = 16; s >= 0 && written < limit; s -= 8) out[static_cast<size_t>(written++)] = static_cast<uint8_t>(group >> s);
      group = 0;
      have = 0;
    }
  }
  if (have >= 2) {
    group <<= 6 * (4 - have);
    for (int b = 0; b < have - 1 && written < limit; ++b) out[static_cast<size_t>(written++)] = static_cast<uint8_t>(group >> (16 - 8 * b));
  }
  if (terminate) out[static_cast<size_t>(written)] = 0;
  return out;
}

TEST(Base64Groups, EveryLengthStopAndOutputSizeMatchesACharacterWalk) {
  std::string text;
  for (int i = 0; i < 41; ++i) text += kAlphabet[(i * 37 + 11) % 64];
  for (size_t length = 0; length <= text.size(); ++length) {
    for (const char* stop : {"", "=", " ", "\xC3\xA9", "=QUJD"}) {
      std::string t = text.substr(0, length) + stop + "QUJD";
      if (!*stop) t = text.substr(0, length);
      for (int32_t outSize = 1; outSize <= 36; ++outSize) {
        for (bool terminate : {false, true}) {
          std::vector<uint8_t> out(static_cast<size_t>(outSize), 0xEE);
          Base64_Decode(t.c_str(), outSize, out.data(), terminate);
          EXPECT_EQ(out, decodeOneByOne(t.c_str(), outSize, terminate))
              << "length " << length << ", stop \"" << stop << "\", out size " << outSize;
        }
      }
    }
  }
}

}  // namespace
