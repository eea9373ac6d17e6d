// The level-sharing server: the three requests of the game under "/p/test/" served over HTTP from a
// LevelStore.
//   GET  /p/test/get.php?act=last&off=N   the page of 15 levels from offset N, newest first
//   GET  /p/test/get.php?act=data&id=ID   the level text of a level (404 and an empty body when none)
//   POST /p/test/pop.php                  publishes "name=..&aname=..&skill=..&data=.." (raw body)
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace levelserver {

class LevelStore;

class LevelServer {
 public:
  explicit LevelServer(LevelStore* store);
  LevelServer(const LevelServer&) = delete;
  LevelServer& operator=(const LevelServer&) = delete;
  ~LevelServer();

  // Binds host:port (port 0: one the system picks) and serves on a thread of its own; the bound port, or
  // -1 when it could not bind.
  int32_t Start(const std::string& host, int32_t port);
  // Serves on the calling thread until Stop; false when it could not bind.
  bool Run(const std::string& host, int32_t port);
  void Stop();

 private:
  void routes();
  LevelStore* m_store;
  std::unique_ptr<httplib::Server> m_http;
  std::thread m_thread;
};

}  // namespace levelserver
