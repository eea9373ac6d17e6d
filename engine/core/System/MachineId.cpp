/*
 * Turns the start of an identifier file into a newly allocated, trimmed text. An unreadable or
 * blank file gives a fixed fallback text instead, so the caller has a text to free in either case.
 */
#include "engine/core/System/MachineId.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr const char* kIdentifierFile = "/etc/machine-id";
constexpr const char* kUnsupported = "NOT SUPPORTED";
constexpr size_t kMaxBytes = 1024;

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char* newText(const char* bytes, size_t n) {
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(n + 1));
  std::memcpy(text, bytes, n);
  text[n] = '\0';
  return text;
}

}  // namespace

char* Platform_ReadMachineId(const char* path) {
  char bytes[kMaxBytes];
  // Stays 0 when the file cannot be opened, and strnlen then reads none of the unset buffer.
  size_t n = 0;
  if (FILE* file = path ? std::fopen(path, "rb") : nullptr) {
    n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
  }
  // The identifier ends at the first NUL; blanks and line ends around it are not part of it.
  n = strnlen(bytes, n);
  size_t begin = 0;
  while (begin < n && isBlank(bytes[begin])) ++begin;
  while (n > begin && isBlank(bytes[n - 1])) --n;
  if (n == begin) return newText(kUnsupported, std::strlen(kUnsupported));
  return newText(bytes + begin, n - begin);
}

char* Platform_GetMachineId() { return Platform_ReadMachineId(kIdentifierFile); }
