// The level-sharing server's routes over cpp-httplib.
#include "tools/levelserver/LevelServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "tools/levelserver/LevelProtocol.h"
#include "tools/levelserver/LevelStore.h"

namespace levelserver {
namespace {

constexpr const char* kText = "text/plain; charset=utf-8";

void getLevels(LevelStore* store, const httplib::Request& req, httplib::Response& res) {
  std::string act = QueryValue(req.target, "act");
  if (act == "last") {
    res.set_content(PageText(store->Page(ReadOffset(QueryValue(req.target, "off")))), kText);
  } else if (act == "data") {
    std::optional<std::string> level = store->Level(ReadId(QueryValue(req.target, "id")));
    res.status = level ? 200 : 404;
    res.set_content(level ? *level : std::string(), kText);
  } else {
    res.status = 400;
    res.set_content("", kText);
  }
}

void publish(LevelStore* store, const httplib::Request& req, httplib::Response& res) {
  std::optional<Publication> p = ParsePublication(req.body);
  if (!p) {
    res.status = 400;
    res.set_content("Error! The request is not a level publication.", kText);
    return;
  }
  p->name = CleanName(p->name);
  p->author = CleanName(p->author);
  if (!IsLevelText(p->data)) {
    res.status = 400;
    res.set_content("Error! The level data is not a level text.", kText);
    return;
  }
  int64_t id = store->Publish(*p);
  if (id < 0) {
    res.status = 500;
    res.set_content("Error! The level could not be stored.", kText);
    return;
  }
  res.set_content("Level \"" + (p->name.empty() ? std::string("?") : p->name) + "\" published with number " +
                      std::to_string(id + 1000) + ".",
                  kText);
}

}  // namespace

LevelServer::LevelServer(LevelStore* store) : m_store(store), m_http(std::make_unique<httplib::Server>()) { routes(); }

LevelServer::~LevelServer() { Stop(); }

void LevelServer::routes() {
  m_http->set_payload_max_length(kMaxBodyLength);
  m_http->set_read_timeout(5, 0);
  m_http->set_write_timeout(5, 0);
  m_http->set_keep_alive_max_count(20);
  LevelStore* store = m_store;
  m_http->Get("/p/test/get.php", [store](const httplib::Request& req, httplib::Response& res) { getLevels(store, req, res); });
  m_http->Post("/p/test/pop.php", [store](const httplib::Request& req, httplib::Response& res) { publish(store, req, res); });
}

int32_t LevelServer::Start(const std::string& host, int32_t port) {
  int bound = port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
  if (bound < 0) return -1;
  // The socket already listens, so requests made from here on wait in its queue. The server counts as
  // running only once its thread has entered the accept loop: a stop asked before that would be lost and
  // the loop would then run for ever, so the start waits for it (a few milliseconds at most).
  m_thread = std::thread([this] { m_http->listen_after_bind(); });
  for (int waited = 0; !m_http->is_running() && waited < 5000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

bool LevelServer::Run(const std::string& host, int32_t port) { return m_http->listen(host, port); }

void LevelServer::Stop() {
  m_http->stop();
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace levelserver
