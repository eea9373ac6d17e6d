// The typed-value conversions of the byte buffers, little-endian as stored in files and packets.
// Inline: they sit on the path of every typed write and read.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Buffer/Buffer.h"

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "buffer reals are IEEE single and double");

namespace BufferInternal {

// A typed value as bytes: numbers in `small`, a string borrowed from the payload (with its zero byte).
struct EncodedValue {
  uint8_t small[8];
  const uint8_t* bytes;
  int32_t length;
};

inline void storeLE(uint8_t* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint64_t loadLE(const uint8_t* in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(in[i]) << (8 * i);
  return v;
}

// Rounds to single precision; magnitudes at or beyond FLT_MAX plus half an ulp give an infinity, as the
// processor's conversion does (never the undefined out-of-range conversion).
inline float toSingle(double x) {
  constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::fabs(x) >= kSingleOverflow && !std::isnan(x)) return std::signbit(x) ? -INFINITY : INFINITY;
  return static_cast<float>(x);
}

// Encodes a payload by the write conversions of its type; false for f16 and unknown types.
inline bool encodeValue(int32_t type, const void* payload, EncodedValue* out) {
  out->bytes = out->small;
  double real;
  std::memcpy(&real, payload, 8);
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
      out->small[0] = static_cast<uint8_t>(Convert_RealToInt32(real));
      out->length = 1;
      return true;
    case BUFFER_U16:
    case BUFFER_S16:
      storeLE(out->small, static_cast<uint32_t>(Convert_RealToInt32(real)), 2);
      out->length = 2;
      return true;
    case BUFFER_S32:
      storeLE(out->small, static_cast<uint32_t>(Convert_RealToInt32(real)), 4);
      out->length = 4;
      return true;
    case BUFFER_U32:
      storeLE(out->small, static_cast<uint64_t>(Convert_RealToInt64(real)), 4);
      out->length = 4;
      return true;
    case BUFFER_F32: {
      float single = toSingle(real);
      std::memcpy(out->small, &single, 4);
      out->length = 4;
      return true;
    }
    case BUFFER_F64:
    case BUFFER_U64:
      std::memcpy(out->small, payload, 8);
      out->length = 8;
      return true;
    case BUFFER_BOOL:
      out->small[0] = real > 0.5 ? 1 : 0;
      out->length = 1;
      return true;
    case BUFFER_STRING: {
      const char* text;
      std::memcpy(&text, payload, sizeof text);
      // A null text is written as the empty one: its zero byte.
      if (!text) text = "";
      out->bytes = reinterpret_cast<const uint8_t*>(text);
      out->length = static_cast<int32_t>(std::strlen(text)) + 1;
      return true;
    }
    default:
      out->length = 0;
      return false;
  }
}

// Sets out to the value that the read conversion of a fixed-size type makes of its bytes; false (out real
// 0) for f16, string and unknown types.
inline bool decodeValue(int32_t type, const uint8_t* bytes, SValue* out) {
  double x;
  switch (type) {
    case BUFFER_U8: x = bytes[0]; break;
    case BUFFER_S8: x = static_cast<int8_t>(bytes[0]); break;
    case BUFFER_U16: x = static_cast<uint16_t>(loadLE(bytes, 2)); break;
    case BUFFER_S16: x = static_cast<int16_t>(loadLE(bytes, 2)); break;
    case BUFFER_U32: x = static_cast<uint32_t>(loadLE(bytes, 4)); break;
    case BUFFER_S32: x = static_cast<int32_t>(loadLE(bytes, 4)); break;
    case BUFFER_F32: {
      float single;
      std::memcpy(&single, bytes, 4);
      x = single;
      break;
    }
    case BUFFER_F64: std::memcpy(&x, bytes, 8); break;
    case BUFFER_BOOL: x = bytes[0]; break;
    case BUFFER_U64:
      // The 8 bytes go back into the payload unchanged, as a real.
      std::memcpy(&out->value.bits, bytes, 8);
      out->kind = KIND_REAL;
      return true;
    default:
      Value_SetReal(out, 0.0);
      return false;
  }
  Value_SetReal(out, x);
  return true;
}

}  // namespace BufferInternal
