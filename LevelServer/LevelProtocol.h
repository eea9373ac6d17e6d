// The texts of the level-sharing protocol as the server reads and writes them: the publish body taken
// apart as the game sends it (raw, not percent-encoded), names cleaned of the record separators, the
// page-list records, and the difficulty written as the game writes a number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace levelserver {

inline constexpr size_t kMaxNameLength = 64;
inline constexpr size_t kMaxLevelTextLength = 16384;
inline constexpr size_t kMaxBodyLength = 65536;
inline constexpr int32_t kPageSize = 15;

struct Publication {
  std::string name;
  std::string author;
  double skill = 0;
  std::string data;
};

struct ListedLevel {
  int64_t id = 0;
  std::string name;
  std::string author;
  double skill = 0;
};

// Takes apart "name=N&aname=A&skill=S&data=D" as sent: the level text is what follows the last "&data=",
// the difficulty what lies between the last "&skill=" before it and it, the author likewise before
// "&skill=", and the name everything between "name=" and "&aname=" (so '&' and '=' in a name or author,
// and '+' anywhere, survive). Nothing is percent-decoded. Empty when the body does not have that shape.
std::optional<Publication> ParsePublication(std::string_view body);

// A name or author as stored: each invalid UTF-8 sequence (each maximal part of one that could begin a
// character) replaced by U+FFFD, '~', '|' and control characters removed, blanks at both ends trimmed,
// cut to kMaxNameLength bytes (at a character boundary).
std::string CleanName(std::string_view text);
// The text with each invalid UTF-8 sequence replaced by U+FFFD as above; valid text is kept as it is.
std::string ValidUtf8(std::string_view text);
// The difficulty: the number the text starts with (0 when none), held to 0 to 2.
double ReadSkill(std::string_view text);
// A number as the game writes one: a whole number in digits, any other with two decimals.
std::string NumberText(double value);
// A level text the server keeps: base64 characters only, not empty, at most kMaxLevelTextLength.
bool IsLevelText(std::string_view text);

// "id|name|author|skill~" per level; an empty name or author (which cleaning may leave) is sent as "?",
// so no record has an empty field, and a name or author stored before names were checked is sent as
// valid UTF-8.
std::string PageText(const std::vector<ListedLevel>& levels);
// The value of a key in the query of a request target ("/path?k=v&k2=v2"), as sent: the text after the
// key's first '=' up to the next '&'; the first occurrence of the key counts. Empty when absent.
std::string QueryValue(std::string_view target, std::string_view key);
// The page offset of "off": decimal digits up to 1e9, else 0.
int64_t ReadOffset(std::string_view text);
// A level id of "id": decimal digits up to 9 of them, else -1.
int64_t ReadId(std::string_view text);

}  // namespace levelserver
