#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Digest.h"

namespace {

std::string encode(const std::string& bytes) {
  std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, 'Z');  // not cleared: the terminator must come
  Base64_Encode(bytes.data(), static_cast<int32_t>(bytes.size()), out.data());
  return std::string(out.data());
}

// Decodes into a block of the given size pre-filled with 0xEE, terminated; gives the whole block.
std::vector<uint8_t> decode(const char* text, int32_t outSize, bool terminate) {
  std::vector<uint8_t> out(outSize + 2, 0xEE);
  Base64_Decode(text, outSize, out.data(), terminate);
  return out;
}

TEST(Base64, EncodesTheRfc4648Vectors) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"", ""},        {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"}, {"ab", "YWI="},        {"a", "YQ=="},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.in), c.out) << c.in;
}

TEST(Base64, DecodesAndStopsAtPaddingBlanksAndForeignCharacters) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg==", "foob"},
      {"YWI=", "ab"},
      {"YWJjZA", "abcd"},  // no padding: a final group of 2 characters gives 1 byte
      {"YWJjZGU", "abcde"},
      {"YWJjZ", "abc"},    // a lone final character gives nothing
      {"YW Jj", "a"},      // a blank ends decoding: "YW" gives one byte
      {"YWJj=ZGVm", "abc"},
      {"YWJj\nZGVm", "abc"},
      {"+/8A", std::string("\xFB\xFF\x00", 3)},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto out = decode(c.text, 64, false);
    EXPECT_EQ(std::string(out.begin(), out.begin() + c.bytes.size()), c.bytes) << c.text;
    EXPECT_EQ(out[c.bytes.size()], 0xEE) << c.text << ": nothing written after the data";
  }
}

TEST(Base64, DecodeWritesAtMostOutSizeMinusOneBytesAndTheTerminator) {
  auto out = decode("Zm9vYmFy", 4, true);  // room for 3 bytes and the terminator
  EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "foo");
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0xEE);

  out = decode("Zm9vYmFy", 4, false);
  EXPECT_EQ(out[3], 0xEE);

  out = decode("YWI=", 10, true);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(out[2], 0);

  out = decode("Zm9v", 1, true);  // only the terminator fits
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0xEE);

  out = decode("Zm9v", 0, true);  // no room at all
  EXPECT_EQ(out[0], 0xEE);

  out = decode(nullptr, 8, true);
  EXPECT_EQ(out[0], 0);
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  for (size_t length : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
    std::string part = bytes.substr(0, length);
    std::string text = encode(part);
    EXPECT_EQ(text.size(), 4 * ((length + 2) / 3));
    auto out = decode(text.c_str(), static_cast<int32_t>(length + 1), false);
    EXPECT_EQ(std::string(out.begin(), out.begin() + length), part) << length;
  }
}

}  // namespace
