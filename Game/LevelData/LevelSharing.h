// The level-sharing protocol's texts, with no engine state: the splitting rule of the game's replies, the
// page-list records, the three request addresses and the publish body. Server replies are outside input:
// a reply longer than kMaxReplyLength has no records, and at most kMaxRecords records are read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace levelshare {

inline constexpr int32_t kPageSize = 15;
inline constexpr size_t kMaxRecords = 30;
inline constexpr size_t kMaxReplyLength = 262144;
inline constexpr int32_t kDefaultPort = 8080;
inline const char* const kDefaultHost = "127.0.0.1";
inline const char* const kPath = "/p/test/";

// The text split at sep: while text remains, a separator at its start is dropped when skipEmpty (else it
// gives an empty piece), the text before the first separator is the next piece, and the rest without a
// separator is the last piece. An empty separator gives the whole text as the one piece. At most
// maxPieces pieces are taken.
std::vector<std::string> Split(std::string_view text, std::string_view sep, bool skipEmpty,
                               size_t maxPieces = SIZE_MAX);

// One published level as the page list gives it; a field the record lacks is the number 0, held as "0".
struct Record {
  std::string id;
  std::string name;
  std::string author;
  std::string skill;
};
// The records of a page-list reply: records split at "~", fields at "|", empty pieces dropped.
std::vector<Record> ParsePage(std::string_view reply);

// "http://" host ":" port "/p/test/" for a host of letters, digits, '.', '-', ':', '[' and ']' and a port
// from 1 to 65535; the defaults stand in for anything else.
std::string ServerBase(std::string_view host, int64_t port);
// The request addresses after the base.
std::string PageAddress(const std::string& base, int64_t page);
std::string LevelAddress(const std::string& base, std::string_view id);
std::string PublishAddress(const std::string& base);
// "name=" name "&aname=" author "&skill=" skill "&data=" data: the values as they are, not encoded.
std::string PublishBody(std::string_view name, std::string_view author, std::string_view skill, std::string_view data);

// A user level's number from its id text: the number the id reads as when it is a whole number from 0
// to 999,999,999 (digits only, at most nine of them), else -1.
int64_t LevelNumber(std::string_view id);

}  // namespace levelshare
