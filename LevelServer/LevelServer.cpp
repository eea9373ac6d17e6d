// The level-sharing server's routes over the HTTP front.
#include "LevelServer/LevelServer.h"

#include "LevelServer/LevelProtocol.h"
#include "LevelServer/LevelStore.h"

namespace levelserver {
namespace {

// Routes each request by path and method to the store and turns the result into a status and a
// text. LevelServer wraps LevelAnswer as the handler of its HttpFront, which runs it on worker
// threads, so the store must cope with concurrent calls. The front is bound first and then serves,
// on m_thread after Start or on the caller's thread in Run.
constexpr std::string_view kGetPath = "/p/test/get.php", kPublishPath = "/p/test/pop.php";

HttpReply getLevels(LevelStore* store, const std::string& target) {
  std::string act = QueryValue(target, "act");
  if (act == "last") return {200, PageText(store->Page(ReadOffset(QueryValue(target, "off"))))};
  if (act == "data") {
    std::optional<std::string> level = store->Level(ReadId(QueryValue(target, "id")));
    return {level ? 200 : 404, level ? *level : std::string()};
  }
  return {400, ""};
}

HttpReply publish(LevelStore* store, const std::string& body) {
  std::optional<Publication> p = ParsePublication(body);
  if (!p) return {400, "Error! The request is not a level publication."};
  // Cleaned before storing, so a '|' or '~' in a name cannot break up the page records.
  p->name = CleanName(p->name);
  p->author = CleanName(p->author);
  if (!IsLevelText(p->data)) return {400, "Error! The level data is not a level text."};
  int64_t id = store->Publish(*p);
  if (id < 0) return {500, "Error! The level could not be stored."};
  return {200, "Level \"" + (p->name.empty() ? std::string("?") : p->name) + "\" published with number " +
                   std::to_string(id + 1000) + "."};
}

}  // namespace

HttpReply LevelAnswer(LevelStore* store, const HttpRequest& request) {
  std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
  bool get = request.method == "GET" || request.method == "HEAD";
  if (path == kGetPath && get) return getLevels(store, request.target);
  if (path == kPublishPath && request.method == "POST") return publish(store, request.body);
  // A known path with the wrong method gets 405, any other path 404.
  return {path == kGetPath || path == kPublishPath ? 405 : 404, ""};
}

// The handler keeps the plain pointer, so the store must outlive the server.
LevelServer::LevelServer(LevelStore* store, HttpFrontOptions options)
    : m_http(std::make_unique<HttpFront>([store](const HttpRequest& r) { return LevelAnswer(store, r); }, options)) {}

LevelServer::~LevelServer() { Stop(); }

int32_t LevelServer::Start(const std::string& host, int32_t port) {
  int32_t bound = m_http->Bind(host, port);
  if (bound < 0) return -1;
  // Start must not run while m_thread is joinable: assigning over such a thread ends the program.
  m_thread = std::thread([this] { m_http->Serve(); });
  return bound;
}

bool LevelServer::Run(const std::string& host, int32_t port) {
  if (m_http->Bind(host, port) < 0) return false;
  m_http->Serve();
  return true;
}

void LevelServer::Stop() {
  m_http->Stop();
  if (m_thread.joinable()) m_thread.join();
}

void LevelServer::AskToStop() { m_http->Stop(); }

}  // namespace levelserver
