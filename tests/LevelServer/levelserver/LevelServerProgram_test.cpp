// The level server as a program: a level published just before the program is killed (SIGKILL, no
// chance to close anything) is there when it starts again on the same database, and SIGTERM ends it
// with code 0.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace {

std::string serverPath() {
  const char* runner = std::getenv("RUNNER");
  if (!runner) return "";
  std::string path = runner;
  return path.substr(0, path.rfind('/') + 1) + "levelserver";
}

// A port no one listens on just now.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return ntohs(a.sin_port);
}

// The answer to a GET once the server takes connections (it may still be starting).
httplib::Result getWhenUp(int port, const std::string& query) {
  for (int tries = 0; tries < 100; ++tries) {
    httplib::Client client("127.0.0.1", port);
    if (auto r = client.Get("/p/test/get.php?" + query)) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return httplib::Client("127.0.0.1", port).Get("/p/test/get.php?" + query);
}

TEST(LevelServerProgram, PublishedLevelsOutliveAKill) {
  if (serverPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  int port = freePort();
  std::vector<std::string> args = {"--port", std::to_string(port), "--db", dir.file("levels.db")};
  {
    BackgroundProgram server(serverPath(), args, dir.path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(getWhenUp(port, "act=last&off=0")) << server.Output();
    auto r = httplib::Client("127.0.0.1", port).Post("/p/test/pop.php", "name=Kept&aname=me&skill=1&data=AQ==",
                                                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "Level \"Kept\" published with number 1001.");
    ASSERT_TRUE(server.Signal(SIGKILL));
    server.Wait(5000);
  }
  BackgroundProgram again(serverPath(), args, dir.path());
  auto page = getWhenUp(port, "act=last&off=0");
  ASSERT_TRUE(page) << again.Output();
  EXPECT_EQ(page->body, "1|Kept|me|1~");
  auto level = httplib::Client("127.0.0.1", port).Get("/p/test/get.php?act=data&id=1");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->body, "AQ==");
  ASSERT_TRUE(again.Signal(SIGTERM));
  ProcessResult end = again.Wait(5000);
  EXPECT_EQ(end.exitCode, 0) << end.out;
  EXPECT_FALSE(again.Killed());
}

}  // namespace
