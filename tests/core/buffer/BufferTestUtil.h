// Small helpers shared by the buffer tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"

inline int32_t writeReal(IBuffer& b, int32_t type, double x) { return b.Write(type, &x); }
inline int32_t writeText(IBuffer& b, const char* text) { return b.Write(BUFFER_STRING, &text); }

// Releases a text that a read or a digest handed out.
inline void releaseValue(SValue* v) {
  if (Value_Kind(v) == KIND_STRING && v->value.text) MEM_FREE(v->value.text);
  Value_SetReal(v, 0.0);
}

// Reads a typed value as a real (strings are released and give 0).
inline double readReal(IBuffer& b, int32_t type, int32_t* status = nullptr) {
  SValue v{};
  int32_t s = b.Read(type, &v);
  if (status) *status = s;
  double x = Value_Kind(&v) == KIND_REAL ? v.value.real : 0.0;
  releaseValue(&v);
  return x;
}

// Reads a value and gives its text form for strings ("<real>" otherwise).
inline std::string takeText(SValue* v) {
  std::string text = Value_Kind(v) == KIND_STRING && v->value.text ? v->value.text : "<real>";
  releaseValue(v);
  return text;
}

inline std::vector<uint8_t> bytesOf(const IBuffer& b, int32_t from, int32_t n) {
  return std::vector<uint8_t>(b.data + from, b.data + from + n);
}
inline std::vector<uint8_t> allBytes(const IBuffer& b) { return bytesOf(b, 0, b.size); }
