// The level-sharing protocol's texts on the server side.
#include "LevelServer/LevelProtocol.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace levelserver {

// Converts between the protocol's texts and the server's values, keeping no state between calls.
// ParsePublication splits a publish body by searching for its markers from the end backwards, so a
// marker repeated inside the name stays part of the name. It already clamps the skill through
// ReadSkill, but leaves the names and level text raw: the caller has to pass them through
// CleanName and IsLevelText before storing. On the way out PageText joins records with '|' and
// '~', which is why CleanName removes those two characters.
std::optional<Publication> ParsePublication(std::string_view body) {
  constexpr std::string_view kName = "name=", kAuthor = "&aname=", kSkill = "&skill=", kData = "&data=";
  if (body.size() > kMaxBodyLength || body.substr(0, kName.size()) != kName) return std::nullopt;
  size_t data = body.rfind(kData);
  if (data == std::string_view::npos || data < kName.size()) return std::nullopt;
  size_t skill = body.substr(0, data).rfind(kSkill);
  if (skill == std::string_view::npos || skill < kName.size()) return std::nullopt;
  size_t author = body.substr(0, skill).rfind(kAuthor);
  if (author == std::string_view::npos || author < kName.size()) return std::nullopt;
  Publication p;
  // In "name=a&b&aname=c&skill=1&data=QQ==" the author marker is at 8, so the name is the 8 - 5 =
  // 3 bytes "a&b".
  p.name = std::string(body.substr(kName.size(), author - kName.size()));
  p.author = std::string(body.substr(author + kAuthor.size(), skill - author - kAuthor.size()));
  p.skill = ReadSkill(body.substr(skill + kSkill.size(), data - skill - kSkill.size()));
  p.data = std::string(body.substr(data + kData.size()));
  return p;
}

std::string ValidUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // C0, C1 and F5 to FF can begin no valid character and, like a stray continuation byte, get
    // length 0.
    size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    size_t n = 1;
    while (n < length && i + n < text.size()) {
      auto c = static_cast<unsigned char>(text[i + n]);
      if (n == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
      ++n;
    }
    if (n == length) {
      out.append(text.substr(i, n));
    } else {
      out += kReplacement;
    }
    // n counts the bytes that fitted, so the byte that broke the sequence is read again as a new
    // start: E2 82 41 gives one U+FFFD and then "A".
    i += n;
  }
  return out;
}

// The text is made valid first: every byte of a longer character is then 0x80 or above, so
// dropping single bytes cannot split one.
std::string CleanName(std::string_view text) {
  std::string out;
  for (char c : ValidUtf8(text)) {
    auto b = static_cast<unsigned char>(c);
    if (c == '~' || c == '|' || b < 0x20 || b == 0x7F) continue;
    out.push_back(c);
  }
  size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.size() > kMaxNameLength) {
    // Steps back while the first byte cut off is a continuation byte. After 63 ASCII letters and a
    // two-byte character, out[64] is one, so the cut moves to 63 and the whole character goes.
    size_t cut = kMaxNameLength;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

// "1.5abc" gives 1.5, "7" gives 2, and "nan", "-1" or text without a number gives 0.
double ReadSkill(std::string_view text) {
  std::string s(text.substr(0, 64));
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v) || v < 0) return 0;
  return v > 2 ? 2 : v;
}

std::string NumberText(double value) {
  char text[64];
  // The 1e15 bound keeps the cast to long long in range. 2 becomes "2" and 1.5 becomes "1.50".
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  else
    std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

bool IsLevelText(std::string_view text) {
  if (text.empty() || text.size() > kMaxLevelTextLength) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='))
      return false;
  return true;
}

std::string PageText(const std::vector<ListedLevel>& levels) {
  std::string out;
  for (const ListedLevel& l : levels) {
    out += std::to_string(l.id) + "|" + (l.name.empty() ? "?" : ValidUtf8(l.name)) + "|" + (l.author.empty() ? "?" : ValidUtf8(l.author)) +
           "|" + NumberText(l.skill) + "~";
  }
  return out;
}

namespace {
// Returns -1 for empty, too long or non-digit text, signs included. The callers' limits of 9 and
// 10 digits keep n far from overflow.
int64_t digits(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return -1;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}
}  // namespace

std::string QueryValue(std::string_view target, std::string_view key) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    // The key must match whole and in case; a pair without '=' is skipped.
    if (eq != std::string_view::npos && pair.substr(0, eq) == key) return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

int64_t ReadOffset(std::string_view text) {
  int64_t n = digits(text, 10);
  return n < 0 || n > 1000000000 ? 0 : n;
}

// A bad id becomes -1, which LevelStore::Level answers with no level.
int64_t ReadId(std::string_view text) { return digits(text, 9); }

}  // namespace levelserver
