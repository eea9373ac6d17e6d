// The level-sharing server: the three requests of the game under "/p/test/" served over HTTP from a
// LevelStore.
//   GET  /p/test/get.php?act=last&off=N   the page of 15 levels from offset N, newest first
//   GET  /p/test/get.php?act=data&id=ID   the level text of a level (404 and an empty body when none)
//   POST /p/test/pop.php                  publishes "name=..&aname=..&skill=..&data=.." (raw body)
// Its own limits are the only ones on a request: a body of at most kMaxBodyLength bytes however it is
// framed and whatever its content type, level texts of at most kMaxLevelTextLength characters.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "LevelServer/HttpFront.h"

namespace levelserver {

class LevelStore;

// The answer to one request.
HttpReply LevelAnswer(LevelStore* store, const HttpRequest& request);

class LevelServer {
 public:
  explicit LevelServer(LevelStore* store, HttpFrontOptions options = {});
  LevelServer(const LevelServer&) = delete;
  LevelServer& operator=(const LevelServer&) = delete;
  ~LevelServer();

  // Binds host:port (port 0: one the system picks) and serves on a thread of its own; the bound port, or
  // -1 when it could not bind.
  int32_t Start(const std::string& host, int32_t port);
  // Serves on the calling thread until Stop; false when it could not bind.
  bool Run(const std::string& host, int32_t port);
  // Stops serving and waits for the serving thread; closed connections and listening socket.
  void Stop();
  // Only asks serving to stop (safe in a signal handler); Run returns soon after.
  void AskToStop();

 private:
  std::unique_ptr<HttpFront> m_http;
  std::thread m_thread;
};

}  // namespace levelserver
