// The published levels in SQLite.
#include "LevelServer/LevelStore.h"

#include <sqlite3.h>

namespace levelserver {
namespace {

// A prepared statement freed at the end of its scope.
class Statement {
 public:
  // On failure m_stmt is left null, which ok() reports and sqlite3_finalize accepts.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(m_stmt); }
  sqlite3_stmt* get() const { return m_stmt; }
  bool ok() const { return m_stmt != nullptr; }
  void text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value need not outlive the call. Parameters
    // count from 1, columns from 0.
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  std::string column(int index) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, index);
    // The byte count is asked for after sqlite3_column_text, so it is the length of the UTF-8 text
    // just fetched.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_stmt, index))) : std::string();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// AUTOINCREMENT never reuses an id, so a higher id is a later level and Page can sort by it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS levels ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL, author TEXT NOT NULL, skill REAL NOT NULL, data TEXT NOT NULL,"
    " published INTEGER NOT NULL DEFAULT (strftime('%s','now')))";

}  // namespace

LevelStore::~LevelStore() {
  if (m_reader) sqlite3_close(m_reader);
  if (m_db) sqlite3_close(m_db);
}

// Opens one connection for writing under m_lock and a read-only one under m_readLock, so reads
// need not wait for a publish to release its lock. It must finish before other threads call Page
// or Level, as it sets m_reader without holding m_readLock.
bool LevelStore::Open(const std::string& path) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    m_error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(m_db, 2000);
  // Where the log cannot be kept (some network file systems), the database stays in its rollback mode.
  sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  Statement schema(m_db, kSchema);
  if (!schema.ok() || sqlite3_step(schema.get()) != SQLITE_DONE) {
    m_error = sqlite3_errmsg(m_db);
    return false;
  }
  // Comes after the schema, since a read-only connection can create neither the file nor the
  // table.
  if (sqlite3_open_v2(path.c_str(), &m_reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    m_error = m_reader ? sqlite3_errmsg(m_reader) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(m_reader, 2000);
  return true;
}

int64_t LevelStore::Publish(const Publication& p) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_db) return -1;
  Statement insert(m_db, "INSERT INTO levels (name, author, skill, data) VALUES (?1, ?2, ?3, ?4)");
  if (!insert.ok()) return -1;
  insert.text(1, p.name);
  insert.text(2, p.author);
  sqlite3_bind_double(insert.get(), 3, p.skill);
  insert.text(4, p.data);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return -1;
  // The last row id belongs to the connection, so m_lock must still be held here or another
  // Publish could change it.
  return sqlite3_last_insert_rowid(m_db);
}

// With ids 1 to 40 stored, offset 15 skips 40 to 26 and returns 25 to 11. An offset past the end
// gives an empty list, as does a failed query.
std::vector<ListedLevel> LevelStore::Page(int64_t offset) {
  std::lock_guard<std::mutex> hold(m_readLock);
  std::vector<ListedLevel> levels;
  if (!m_reader) return levels;
  Statement page(m_reader, "SELECT id, name, author, skill FROM levels ORDER BY id DESC LIMIT ?1 OFFSET ?2");
  if (!page.ok()) return levels;
  sqlite3_bind_int64(page.get(), 1, kPageSize);
  sqlite3_bind_int64(page.get(), 2, offset);
  while (sqlite3_step(page.get()) == SQLITE_ROW)
    levels.push_back({sqlite3_column_int64(page.get(), 0), page.column(1), page.column(2), sqlite3_column_double(page.get(), 3)});
  return levels;
}

std::optional<std::string> LevelStore::Level(int64_t id) {
  std::lock_guard<std::mutex> hold(m_readLock);
  if (!m_reader || id < 0) return std::nullopt;
  Statement level(m_reader, "SELECT data FROM levels WHERE id = ?1");
  if (!level.ok()) return std::nullopt;
  sqlite3_bind_int64(level.get(), 1, id);
  if (sqlite3_step(level.get()) != SQLITE_ROW) return std::nullopt;
  // The text is copied into the result before the statement that owns it is finalized.
  return level.column(0);
}

}  // namespace levelserver
