/*
 * Turns offsets in the loaded data file into lists, sound entries and wave bytes, and checks that
 * a WAV or AU image is complete. Each reader builds a fresh view of the loader's data and tests a
 * range against that view before touching it. Names and wave bytes come back as pointers into that
 * data, not as copies, so they are usable only while the data stays in place. An offset of 0
 * stands for nothing throughout.
 */
#include "engine/audio/Sound_Data.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/DataView/DataView.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/DataView/DataFileRecords.h"

namespace {

using RawEntry = DataFileRecords::Sound;

// The top byte is made unsigned before its shift, since as a promoted int a value of 0x80 or more
// would reach the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

DataView dataView() { return DataView(Loader_View().Data(), Loader_View().Size()); }

// A text of the data file: null for offset 0; false when it is not NUL-terminated inside the data.
bool textAt(const DataView& v, uint32_t offset, const char** out) {
  *out = nullptr;
  if (offset == 0) return true;
  if (offset >= v.Size()) return false;
  const void* end = std::memchr(v.Data() + offset, 0, v.Size() - offset);
  if (!end) return false;
  *out = reinterpret_cast<const char*>(v.Data() + offset);
  return true;
}

void setWhy(char* why, size_t size, const char* text) {
  if (why && size) std::snprintf(why, size, "%s", text);
}

bool checkWav(const uint8_t* b, size_t n, char* why, size_t whySize) {
  if (n < 12 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    setWhy(why, whySize, "not a WAVE file");
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  // A chunk larger than what is left ends the walk before at moves, so at stays within n and n -
  // at cannot wrap. With a 16-byte format chunk at 12, the next chunk is looked for at 12 + 8 + 16
  // = 36.
  while (n - at >= 8) {
    uint32_t size = le32(b + at + 4);
    const uint8_t* body = b + at + 8;
    size_t left = n - at - 8;
    if (std::memcmp(b + at, "fmt ", 4) == 0) {
      if (size < 16 || size > left) break;
      uint16_t format = le16(body), channels = le16(body + 2), bits = le16(body + 14);
      uint32_t rate = le32(body + 4);
      bool pcm = format == 1 && (bits == 8 || bits == 16);
      bool mulaw = format == 7 && bits == 8;
      if ((!pcm && !mulaw) || channels < 1 || channels > 2 || rate == 0) {
        setWhy(why, whySize, "unsupported WAVE format");
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      // Sample data ahead of any format chunk ends the walk, and the image is refused as having no
      // format.
      if (!haveFormat) break;
      if (size > left) {
        setWhy(why, whySize, "WAVE data is cut short");
        return false;
      }
      return true;
    }
    if (size > left) break;
    at += 8 + static_cast<size_t>(size);
  }
  setWhy(why, whySize, haveFormat ? "WAVE file has no sample data" : "WAVE file has no format");
  return false;
}

bool checkAu(const uint8_t* b, size_t n, char* why, size_t whySize) {
  if (n < 24) {
    setWhy(why, whySize, "AU header is cut short");
    return false;
  }
  uint32_t offset = be32(b + 4), size = be32(b + 8), encoding = be32(b + 12), rate = be32(b + 16),
           channels = be32(b + 20);
  // The size 0xFFFFFFFF passes without a length test. For other sizes the offset is tested first
  // so that n - offset cannot wrap: with n = 100 and offset = 24, at most 76 bytes of data are
  // accepted.
  if (offset < 24 || offset > n || (size != 0xFFFFFFFFu && size > n - offset)) {
    setWhy(why, whySize, "AU data lies outside the file");
    return false;
  }
  if (encoding < 1 || encoding > 3 || rate == 0 || channels < 1 || channels > 2) {
    setWhy(why, whySize, "unsupported AU format");
    return false;
  }
  return true;
}

}  // namespace

void Sound_ReadList(const DataChunk& chunk, const char* what, std::vector<uint32_t>* entries) {
  entries->clear();
  if (chunk.size == 0) return;
  DataView v = dataView();
  if (chunk.size < 4 || !v.Contains(chunk.offset, chunk.size)) {
    LogConsole->Output("The %s list of the data file is damaged\n", what);
    return;
  }
  uint32_t count = le32(v.Data() + chunk.offset);
  // Dividing the room instead of multiplying the count keeps a huge count from wrapping. A 20-byte
  // chunk has room for (20 - 4) / 4 = 4 offsets.
  if (count > (chunk.size - 4) / 4) {
    LogConsole->Output("The %s list of the data file is damaged\n", what);
    return;
  }
  entries->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = le32(v.Data() + chunk.offset + 4 + 4ull * i);
    (*entries)[i] = at < v.Size() ? at : 0;
  }
}

bool Sound_ReadEntry(uint32_t offset, SoundEntry* entry) {
  DataView v = dataView();
  if (offset == 0 || !v.Contains(offset, sizeof(RawEntry))) return false;
  RawEntry r;
  std::memcpy(&r, v.Data() + offset, sizeof r);
  // Filled locally and copied out at the end, so a damaged entry leaves the caller's record
  // untouched.
  SoundEntry e;
  if (!textAt(v, r.nameText, &e.name) || !textAt(v, r.extensionText, &e.extension) ||
      !textAt(v, r.fileNameText, &e.fileName))
    return false;
  e.kind = static_cast<int32_t>(r.kind);
  e.effects = r.effects;
  e.volume = r.volume;
  e.pan = r.pan;
  e.preload = r.preload != 0;
  e.waveIndex = r.waveIndex;
  *entry = e;
  return true;
}

bool Sound_WaveEntry(uint32_t offset, const uint8_t** bytes, uint32_t* length) {
  *bytes = nullptr;
  *length = 0;
  DataView v = dataView();
  if (offset == 0 || !v.Contains(offset, 4)) return false;
  uint32_t n = le32(v.Data() + offset);
  // The 64-bit sum keeps an offset near the top of the 32-bit range from wrapping back into the
  // data.
  if (!v.Contains(offset + 4ull, n)) return false;
  *bytes = v.Data() + offset + 4;
  *length = n;
  return true;
}

bool Sound_CheckWaveImage(const uint8_t* bytes, size_t length, char* why, size_t whySize) {
  if (!bytes || length < 4) {
    setWhy(why, whySize, "no sound data");
    return false;
  }
  if (std::memcmp(bytes, "RIFF", 4) == 0) return checkWav(bytes, length, why, whySize);
  if (std::memcmp(bytes, ".snd", 4) == 0) return checkAu(bytes, length, why, whySize);
  setWhy(why, whySize, "neither a WAVE nor an AU file");
  return false;
}
