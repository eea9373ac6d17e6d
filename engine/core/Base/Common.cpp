/*
 * Builds, converts and edits NUL-terminated texts held in memory-manager blocks. Functions that
 * return a new text hand its ownership to the caller. ConcatStrings and VCL_AssignTrim instead
 * resize a block the caller already holds, so the old pointer must give way to the new one.
 * String_HashToNewline allocates nothing and works inside the text it is given.
 */
#include "engine/core/Base/Common.h"

#include <cstring>

#include "engine/core/Base/CoreHooks.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Platform/MemoryManager.h"

int MessageBoxUTF8(const char* text) {
  const SCoreHooks& hooks = Core_Hooks();
  if (hooks.prepareForDialog) hooks.prepareForDialog();
  return Dialogs_MessageBox(text, hooks.windowCaption ? hooks.windowCaption() : "");
}

char* ConcatStrings(char* buffer, const char* t0, const char* t1, const char* t2, const char* t3,
                    const char* t4, const char* t5, const char* t6, const char* t7, const char* t8,
                    const char* t9) {
  const char* texts[10] = {t0, t1, t2, t3, t4, t5, t6, t7, t8, t9};
  size_t lengths[10] = {};
  size_t total = 0;
  int used = 0;
  for (int i = 0; i < 10; ++i) {
    if (texts[i] && *texts[i]) {
      lengths[i] = std::strlen(texts[i]);
      total += lengths[i];
      ++used;
    }
  }
  // Null means nothing was done and the buffer still belongs to the caller, who must not lose its
  // pointer by storing this result over it.
  if (used == 0) return nullptr;
  // The buffer may be one of the texts: keep a copy of its old contents before the resize moves them.
  char* oldCopy = nullptr;
  // Only a text that starts exactly at the buffer is recognised; one copy serves every position
  // where it occurs.
  for (int i = 0; i < 10; ++i) {
    if (buffer && texts[i] == buffer && lengths[i]) {
      if (!oldCopy) {
        oldCopy = static_cast<char*>(MEM_ALLOC_NOCLEAR(lengths[i] + 1));
        std::memcpy(oldCopy, buffer, lengths[i] + 1);
      }
      texts[i] = oldCopy;
    }
  }
  char* out = static_cast<char*>(MEM_RESIZE(buffer, total + 1));
  char* w = out;
  for (int i = 0; i < 10; ++i) {
    if (lengths[i]) {
      std::memmove(w, texts[i], lengths[i]);
      w += lengths[i];
    }
  }
  *w = '\0';
  MEM_FREE(oldCopy);
  return out;
}

uint16_t* String_ToWide(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* out = static_cast<uint16_t*>(MEM_ALLOC((n + 1) * sizeof(uint16_t)));
  // The cast keeps 0xE9 at 0x00E9 instead of sign-extending it. No terminator is written, as the
  // block is expected to come cleared from MEM_ALLOC.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

char* String_FromWide(const uint16_t* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  auto* out = static_cast<char*>(MEM_ALLOC(n + 1));
  // Only the low byte survives: 0x0141 becomes 0x41.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
  return out;
}

namespace {
// Bytes in the UTF-8 sequence led by c, bounded by the NUL that ends the text.
size_t sequenceLength(const char* p) {
  unsigned char c = static_cast<unsigned char>(*p);
  // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A stray
  // continuation byte counts as one.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut short by the end of the text must not carry the caller past the NUL.
  for (size_t i = 1; i < n; ++i)
    if (p[i] == '\0') return i;
  return n;
}
}  // namespace

// The result counts characters, not bytes, with a multi-byte sequence as one. Both a#b and a\#b
// give 3.
int String_HashToNewline(char* text) {
  if (!text) return 0;
  char* r = text;
  char* w = text;
  int count = 0;
  bool lastWasBackslash = false;
  while (*r) {
    if (*r == '#') {
      if (lastWasBackslash) {
        // The backslash was already written and counted, so the '#' takes its place and the count
        // stays.
        w[-1] = '#';
      } else {
        *w++ = '\r';
        ++count;
      }
      ++r;
      lastWasBackslash = false;
      continue;
    }
    size_t n = sequenceLength(r);
    lastWasBackslash = (n == 1 && *r == '\\');
    // The write position never passes the read position, but the two ranges can overlap once an
    // escape has shortened the text.
    std::memmove(w, r, n);
    w += n;
    r += n;
    ++count;
  }
  *w = '\0';
  return count;
}

void VCL_AssignTrim(char** holder, const char* text) {
  if (!text) {
    MEM_FREE(*holder);
    *holder = nullptr;
    return;
  }
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* e = b + std::strlen(text);
  while (b < e && *b <= 32) ++b;
  while (e > b && e[-1] <= 32) --e;
  // A text of nothing but blanks leaves n at 0 and stores "", whereas a null text empties the
  // holder.
  size_t n = static_cast<size_t>(e - b);
  char* dst = static_cast<char*>(MemoryManager::Resize(*holder, n + 1, __FILE__, __LINE__));
  std::memmove(dst, b, n);
  dst[n] = '\0';
  *holder = dst;
}

char* String_Concat(const char* a, const char* b) {
  // Even with one side null the result is a fresh block, never the argument itself.
  if (!a) return String_Duplicate(b);
  if (!b) return String_Duplicate(a);
  size_t na = std::strlen(a);
  size_t nb = std::strlen(b);
  auto* out = static_cast<char*>(MEM_ALLOC(na + nb + 1));
  std::memcpy(out, a, na);
  std::memcpy(out + na, b, nb + 1);
  return out;
}

char* String_Duplicate(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(n + 1));
  std::memcpy(out, text, n + 1);
  return out;
}

// The range needs no terminator of its own, and begin is not read when length is 0.
char* String_DuplicateRange(const char* begin, size_t length) {
  char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
  if (length) std::memcpy(out, begin, length);
  out[length] = '\0';
  return out;
}
