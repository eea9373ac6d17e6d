// Emulated file handles over whole-file byte buffers, and the direct whole-file writer.
#include "engine/core/Buffer/FileHandle.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The largest resolved path the policy hands back here.
constexpr int kPathSize = 4096;

struct OpenMode {
  bool text = false;
  bool read = false;    // 'r' or 'a': the existing file is loaded
  bool write = false;   // 'w', 'a' or '+'
  bool append = false;  // 'a': start at the end
};

OpenMode parseMode(const char* mode) {
  OpenMode m;
  for (const char* c = mode; *c; ++c) {
    switch (*c) {
      case 't':
        m.text = true;
        break;
      case 'r':
        m.read = true;
        break;
      case 'w':
      case '+':
        m.write = true;
        break;
      case 'a':
        m.read = m.write = m.append = true;
        break;
      default:
        break;
    }
  }
  return m;
}

// The whole file from the game folder, else from the save area, as a grow buffer over its bytes.
IBuffer* loadFile(const char* name) {
  int32_t length = 0;
  void* bytes = LoadSave_ReadBundleFile(name, &length);
  if (!bytes) bytes = LoadSave_ReadSaveFile(name, &length);
  if (!bytes) return nullptr;
  return new Buffer_Standard(bytes, length, BUFFER_GROW, 1, true);
}

char* copyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MEM_ALLOC(n));
  std::memcpy(copy, text, n);
  return copy;
}

// The end of the file: the bytes a close would save.
int32_t fileEnd(const SBufferFile* handle) { return handle->buffer->usedSize; }

// The bytes left from the position to the end (0 at or past it).
int32_t bytesLeft(const SBufferFile* handle) {
  return std::max(fileEnd(handle) - std::max(handle->buffer->position, 0), 0);
}

bool isWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A byte that can belong to a number strtod reads: digits, signs, the point, exponents, hexadecimal
// digits, "inf", "nan" and the characters of "nan(...)".
bool isNumberByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

locale_t cLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

void* SBufferFile::operator new(size_t size) { return MEM_ALLOC(size); }
void SBufferFile::operator delete(void* p) { MEM_FREE(p); }

SBufferFile* LoadSave_fopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  OpenMode m = parseMode(mode);
  if (!m.read && !m.write) return nullptr;
  IBuffer* buffer = m.read ? loadFile(name) : nullptr;
  if (!buffer && !m.write) return nullptr;
  bool loaded = buffer != nullptr;
  if (!loaded) buffer = new Buffer_Standard();
  auto* handle = new SBufferFile{buffer, m.text, nullptr, false};
  if (loaded && m.text && buffer->size > 2 && buffer->data[0] == 0xEF && buffer->data[1] == 0xBB &&
      buffer->data[2] == 0xBF)
    buffer->position = 3;
  if (m.write) {
    if (loaded && m.append) buffer->position = fileEnd(handle);
    handle->name = copyText(name);
    handle->writable = true;
  }
  return handle;
}

void LoadSave_fclose(SBufferFile* handle) {
  if (!handle) return;
  if (handle->writable && handle->name) handle->buffer->Save(handle->name, 0, fileEnd(handle));
  MEM_FREE(handle->name);
  delete handle->buffer;
  delete handle;
}

int32_t LoadSave_ftell(SBufferFile* handle) { return handle ? handle->buffer->position : 0; }

int32_t LoadSave_fseek(SBufferFile* handle, int32_t offset, int32_t origin) {
  if (!handle) return 0;
  IBuffer* b = handle->buffer;
  switch (origin) {
    case 0:
    case 1:
      return b->Seek(origin, offset);
    case 2: {
      int32_t end = fileEnd(handle);
      return b->Seek(0, end - std::clamp(offset, 0, end));
    }
    default:
      return b->position;
  }
}

bool LoadSave_feof(SBufferFile* handle) { return !handle || handle->buffer->position >= fileEnd(handle); }

bool LoadSave_feoln(SBufferFile* handle) {
  if (!handle || bytesLeft(handle) <= 0) return true;
  uint8_t c = handle->buffer->data[handle->buffer->position];
  return c == '\r' || c == '\n';
}

uint8_t LoadSave_fgetc(SBufferFile* handle) {
  if (!handle) return 0xFF;
  IBuffer* b = handle->buffer;
  uint8_t c = bytesLeft(handle) > 0 ? b->data[b->position] : 0xFF;
  if (b->position < INT32_MAX) ++b->position;
  return c;
}

int32_t LoadSave_freadReal(SBufferFile* handle, double* out) {
  if (out) *out = 0.0;
  if (!handle) return 0;
  IBuffer* b = handle->buffer;
  while (bytesLeft(handle) > 0 && isWhite(b->data[b->position])) ++b->position;
  int32_t left = bytesLeft(handle);
  const uint8_t* start = b->data ? b->data + std::max(b->position, 0) : nullptr;
  int32_t run = 0;
  while (run < left && isNumberByte(start[run])) ++run;
  if (run == 0) return 0;
  // strtod needs a terminated text; it never reads past the run.
  char local[64];
  char* text = run < static_cast<int32_t>(sizeof local) ? local : static_cast<char*>(MEM_ALLOC(run + 1));
  std::memcpy(text, start, run);
  text[run] = '\0';
  char* end = text;
  double value = strtod_l(text, &end, cLocale());
  int32_t used = static_cast<int32_t>(end - text);
  if (text != local) MEM_FREE(text);
  if (used <= 0) return 0;
  if (out) *out = value;
  b->position += used;
  return used;
}

int32_t LoadSave_fread(void* memory, int32_t size, int32_t count, SBufferFile* handle) {
  if (!memory || !handle || size <= 0 || count <= 0) return 0;
  int64_t wanted = std::min<int64_t>(int64_t(size) * count, bytesLeft(handle));
  if (wanted <= 0) return 0;
  return handle->buffer->ReadBytes(memory, 1, static_cast<int32_t>(wanted));
}

IBuffer* LoadSave_GetBuffer(SBufferFile* handle) { return handle ? handle->buffer : nullptr; }

bool _WriteFile(const char* name, const void* memory, size_t length) {
  if (!name || (!memory && length)) return false;
  char path[kPathSize];
  if (!LoadSave_ResolveSavePath(path, sizeof path, name)) {
    errno = EACCES;
    std::perror("_WriteFile");
    return false;
  }
  if (File_ReplaceWhole(path, memory, length)) return true;
  std::perror("_WriteFile");
  return false;
}
