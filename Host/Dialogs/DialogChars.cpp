#include "Host/Dialogs/DialogChars.h"

#include <algorithm>

namespace {

constexpr char32_t kFirstStandIn = 0xE000;

void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isStandIn(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

}  // namespace

// On failure bytes stays 1, so a caller skips one bad byte and tries again at the next. Empty text
// also gives bytes 1, so callers test for empty before removing a prefix.
DialogChar DialogChar_Read(std::string_view text) {
  DialogChar c;
  if (text.empty()) return c;
  const auto b0 = static_cast<unsigned char>(text[0]);
  c.code = b0;
  if (b0 < 0x80) {
    c.valid = true;
    return c;
  }
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they get
  // length 0.
  size_t length = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() < length) return c;
  // The shift keeps the lead byte's payload bits. E2 96 A1 has length 3 and mask 0x0F: 2, then
  // 0x96, then 0x25A1.
  char32_t code = b0 & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return c;
    code = (code << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return c;
  c.code = code;
  c.bytes = length;
  c.valid = true;
  return c;
}

std::string DialogChar_Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    DialogChar c = DialogChar_Read(text);
    if (c.valid && c.code <= 0xFFFF && !isStandIn(c.code))
      out.append(text.substr(0, c.bytes));
    else
      appendUtf8(&out, kDialogBoxChar);
    text.remove_prefix(c.bytes);
  }
  return out;
}

// With a limit of 3, two 2-byte characters are cut to 2 bytes, since the second would end at 4.
std::string_view DialogChar_Cut(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end + DialogChar_Read(text.substr(end)).bytes;
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

// kTypedKept counts as kept itself, or a real U+FFFC in the text would be mistaken by Filter for
// the marker.
bool DialogChars::kept(const DialogChar& c) {
  return !c.valid || c.code > 0xFFFF || isStandIn(c.code) || c.code == kTypedKept;
}

char32_t DialogChars::standIn(std::string_view bytes) {
  auto it = std::find(kept_.begin(), kept_.end(), bytes);
  if (it != kept_.end()) return kFirstStandIn + static_cast<char32_t>(it - kept_.begin());
  if (kept_.size() >= kMaxKept) return kDialogBoxChar;
  kept_.emplace_back(bytes);
  return kFirstStandIn + static_cast<char32_t>(kept_.size() - 1);
}

std::string DialogChars::ToEdit(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    DialogChar c = DialogChar_Read(text);
    if (kept(c))
      appendUtf8(&out, standIn(text.substr(0, c.bytes)));
    else
      out.append(text.substr(0, c.bytes));
    text.remove_prefix(c.bytes);
  }
  return out;
}

std::string DialogChars::FromEdit(std::string_view edit) const {
  std::string out;
  out.reserve(edit.size());
  while (!edit.empty()) {
    DialogChar c = DialogChar_Read(edit);
    // Wraps to a large value for codes below U+E000, so the index counts only together with the
    // isStandIn test.
    size_t index = c.code - kFirstStandIn;
    if (c.valid && isStandIn(c.code) && index < kept_.size())
      out += kept_[index];
    else
      out.append(edit.substr(0, c.bytes));
    edit.remove_prefix(c.bytes);
  }
  return out;
}

std::vector<char32_t> DialogChars::Typed(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    DialogChar c = DialogChar_Read(text);
    if (kept(c)) {
      pending_.push_back(standIn(text.substr(0, c.bytes)));
      out.push_back(kTypedKept);
    } else {
      out.push_back(c.code);
    }
    text.remove_prefix(c.bytes);
  }
  return out;
}

// The marker carries no identity, so the order of the queue alone tells which character was typed.
char32_t DialogChars::Filter(char32_t typed) {
  if (typed != kTypedKept || pending_.empty()) return typed;
  char32_t c = pending_.front();
  pending_.pop_front();
  return c;
}
