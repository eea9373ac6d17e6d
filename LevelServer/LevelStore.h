// The server's published levels in one SQLite database: a table of id, name, author, difficulty, level
// text and time of publication. Every statement is prepared with bound values. One store may be used
// from several threads: its calls take a lock. The database is kept in write-ahead-log mode and read
// through a connection of its own, so reading pages and levels never waits for a publication being
// written to disk.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LevelServer/LevelProtocol.h"

struct sqlite3;

namespace levelserver {

class LevelStore {
 public:
  LevelStore() = default;
  LevelStore(const LevelStore&) = delete;
  LevelStore& operator=(const LevelStore&) = delete;
  ~LevelStore();

  // Opens (creating when missing) the database file and its table; false with error() set otherwise.
  bool Open(const std::string& path);
  const std::string& error() const { return m_error; }

  // Stores a publication (name and author as given, already cleaned); its new id, or -1 on failure.
  int64_t Publish(const Publication& p);
  // Up to kPageSize levels from the offset, newest first.
  std::vector<ListedLevel> Page(int64_t offset);
  // The level text of an id; empty when there is no such level.
  std::optional<std::string> Level(int64_t id);

 private:
  sqlite3* m_db = nullptr;
  sqlite3* m_reader = nullptr;
  std::mutex m_lock;
  std::mutex m_readLock;
  std::string m_error;
};

}  // namespace levelserver
