#include <cstring>

#include "engine/core/Base/Digest.h"

namespace {

uint32_t crcTable[256];
bool crcTableBuilt = false;

}  // namespace

void CRC32_Init() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    crcTable[i] = c;
  }
  crcTableBuilt = true;
}

uint32_t CRC32_Buffer(const void* bytes, int32_t length) {
  if (!crcTableBuilt) CRC32_Init();
  uint32_t reg = 0xFFFFFFFFu;
  if (!bytes || length <= 0) return reg;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < length; ++i) reg = (reg >> 8) ^ crcTable[(reg ^ p[i]) & 0xFF];
  return reg;
}

uint32_t CRC32_String(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  if (!crcTableBuilt) CRC32_Init();
  uint32_t reg = 0xFFFFFFFFu;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    reg = (reg >> 8) ^ crcTable[(reg ^ *p) & 0xFF];
  }
  return reg;
}
