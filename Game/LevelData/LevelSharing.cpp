// The level-sharing protocol's texts.
#include "Game/LevelData/LevelSharing.h"

#include <cctype>

namespace levelshare {

std::vector<std::string> Split(std::string_view text, std::string_view sep, bool skipEmpty, size_t maxPieces) {
  std::vector<std::string> pieces;
  if (text.empty() || maxPieces == 0) return pieces;
  if (sep.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // Text that ends in a separator gives no empty last piece even when skipEmpty is false, because
  // the loop stops once nothing remains: "a|b|" gives "a" and "b". Dropped empty pieces do not
  // count towards maxPieces.
  while (!text.empty() && pieces.size() < maxPieces) {
    size_t p = text.find(sep);
    if (p == std::string_view::npos) {
      pieces.emplace_back(text);
      break;
    }
    if (p > 0 || !skipEmpty) pieces.emplace_back(text.substr(0, p));
    text.remove_prefix(p + sep.size());
  }
  return pieces;
}

std::vector<Record> ParsePage(std::string_view reply) {
  std::vector<Record> records;
  if (reply.size() > kMaxReplyLength) return records;
  for (const std::string& line : Split(reply, "~", true, kMaxRecords)) {
    // Dropping empty pieces moves later fields forward: "7||Bob" gives id "7", name "Bob", and "0"
    // for author and skill.
    std::vector<std::string> f = Split(line, "|", true, 4);
    // Makes f[0] to f[3] valid to read even for a line of bars alone, which splits into no pieces.
    f.resize(4, "0");
    records.push_back({f[0], f[1], f[2], f[3]});
  }
  return records;
}

std::string ServerBase(std::string_view host, int64_t port) {
  bool good = !host.empty() && host.size() <= 253;
  // The cast matters because isalnum is undefined for a negative char.
  for (char c : host)
    good = good && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']');
  if (!good) host = kDefaultHost;
  // Host and port fall back separately, so a good host with port 0 keeps its name and gets 8080.
  if (port < 1 || port > 65535) port = kDefaultPort;
  return "http://" + std::string(host) + ":" + std::to_string(port) + kPath;
}

std::string PageAddress(const std::string& base, int64_t page) {
  // Pages count from 0, so page 2 asks for offset 30.
  return base + "get.php?act=last&off=" + std::to_string(page * kPageSize);
}

std::string LevelAddress(const std::string& base, std::string_view id) {
  return base + "get.php?act=data&id=" + std::string(id);
}

std::string PublishAddress(const std::string& base) { return base + "pop.php"; }

std::string PublishBody(std::string_view name, std::string_view author, std::string_view skill, std::string_view data) {
  std::string body = "name=";
  body += name;
  body += "&aname=";
  body += author;
  body += "&skill=";
  body += skill;
  body += "&data=";
  body += data;
  return body;
}

int64_t LevelNumber(std::string_view id) {
  // Nine digits at most keep n from overflowing below.
  if (id.empty() || id.size() > 9) return -1;
  int64_t n = 0;
  for (char c : id) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace levelshare
