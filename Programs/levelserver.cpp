// levelserver: shares the game's user levels on a network.
//   levelserver [--host ADDRESS] [--port N] [--db FILE]
// Defaults: 127.0.0.1, 8080, "levels.db" in the current folder. Ctrl-C stops it.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LevelServer/LevelServer.h"
#include "LevelServer/LevelStore.h"
#include "Programs/ProgramInfo.h"

namespace {
// Turns the command line into a running level server and its result into an exit code. Options are
// read and checked first, then the database opens, and only then is the server built on it. A bad
// command line ends with 2, a database or address that cannot be used with 1. The pointer below is
// how a signal handler, which takes no context of its own, reaches the server in main.
levelserver::LevelServer* gServer = nullptr;
void onSignal(int) {
  if (gServer) gServer->AskToStop();
}
}  // namespace

int main(int argc, char** argv) {
  if (Program_AnswerInfo(argc, argv, "levelserver", "[--host ADDRESS] [--port N] [--db FILE]",
                         "Shares the game's user levels over HTTP under /p/test/, from an SQLite database.\n",
                         "  --host ADDRESS  the address to listen on (default 127.0.0.1; 0.0.0.0 for every\n"
                         "                  network, plain HTTP: use it on networks you trust)\n"
                         "  --port N        the port, 1 to 65535 (default 8080)\n"
                         "  --db FILE       the database (default \"levels.db\" in the current folder)\n"
                         "  --help          print this help and exit\n"
                         "  --version       print the version and exit\n"))
    return 0;
  std::string host = "127.0.0.1", db = "levels.db";
  long port = 8080;
  for (int i = 1; i < argc; ++i) {
    // False for the last argument, so a trailing "--port" without a value falls through to the
    // usage message.
    bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--host") == 0 && more) {
      host = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && more) {
      // Text without digits gives 0, which the range check below rejects.
      port = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--db") == 0 && more) {
      db = argv[++i];
    } else {
      std::fprintf(stderr, "usage: levelserver [--host ADDRESS] [--port N] [--db FILE]\n");
      return 2;
    }
  }
  if (port < 1 || port > 65535) {
    std::fprintf(stderr, "levelserver: the port must be 1 to 65535\n");
    return 2;
  }
  levelserver::LevelStore store;
  if (!store.Open(db)) {
    std::fprintf(stderr, "levelserver: cannot open %s: %s\n", db.c_str(), store.error().c_str());
    return 1;
  }
  // Every open connection costs a descriptor: take all the descriptors the system allows this process.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Declared after the store it points to, so it is destroyed first.
  levelserver::LevelServer server(&store);
  // Set before the handlers are installed, so a signal arriving at once finds the server.
  gServer = &server;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("levelserver: serving %s on http://%s:%ld/p/test/\n", db.c_str(), host.c_str(), port);
  // Piped output is block-buffered; without the flush the line could stay unseen while the server
  // runs.
  std::fflush(stdout);
  if (!server.Run(host, static_cast<int32_t>(port))) {
    std::fprintf(stderr, "levelserver: cannot listen on %s:%ld\n", host.c_str(), port);
    return 1;
  }
  return 0;
}
