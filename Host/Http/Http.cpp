/*
 * Runs one blocking libcurl transfer per Http_Perform call, reaching curl through the function
 * table that lib() returns. A Transfer on the caller's stack is shared by the callbacks:
 * onHeaderLine gathers the head, onBodyBytes passes the body on, and onProgress watches for stop
 * requests and idleness. deliverHead hands the head over once, from a callback or after
 * easy_perform. On an error, classify combines the flags left in Transfer with curl's code.
 * Http_OpenSession has to succeed first, since the table is not usable before that.
 */
#include "Host/Http/Http.h"

#include "Host/Http/Http_Library.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kAgent = "Kestrun HTTP";
// Typed long, like the 0L and 1L passed below, because easy_setopt is variadic and reads these
// options as long.
constexpr long kReadChunk = 32768;
constexpr long kMaxRedirects = 10;

// Becomes true only after the library is loaded and global_init has succeeded, so Http_Perform
// tests it before it calls through lib().
std::atomic<bool> gSessionOpen{false};

const HttpLibrary& lib() { return HttpLibrary_Get(); }

// The state of one transfer while curl runs it.
struct Transfer {
  const HttpTransfer* job = nullptr;
  CURL* curl = nullptr;
  std::string block;        // the header lines of the response being received
  // Cleared at each status line; together with a redirect status it marks a head that is held back
  // from the caller.
  bool blockHasLocation = false;
  bool headDelivered = false;
  bool stoppedByCaller = false;
  bool idleTimedOut = false;
  // The idle clock: restarted whenever a byte moves and while no connection is made yet.
  std::chrono::steady_clock::time_point lastActivity;
  // -1 equals no real byte count, so the first progress call restarts the idle clock.
  curl_off_t lastDown = -1;
  curl_off_t lastUp = -1;
};

// Cuts text that does not fit and ends it with a zero; null text gives an empty string.
void copyText(char* out, size_t size, const char* text) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s", text ? text : "");
}

// Folds ASCII letters only, so the locale plays no part. The length is checked first because
// curl's header data is not zero-terminated.
bool startsWithNoCase(const char* text, size_t length, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

int64_t announcedLength(CURL* curl) {
  curl_off_t length = -1;
  if (lib().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length < 0 ? -1 : static_cast<int64_t>(length);
}

// Hands the collected head to the caller once.
void deliverHead(Transfer* t) {
  if (t->headDelivered) return;
  // Set even when onHead is null, because onHeaderLine and classify read it as "the final head has
  // come".
  t->headDelivered = true;
  long status = 0;
  lib().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  if (t->job->onHead) {
    t->job->onHead(t->job->user, static_cast<int32_t>(status), t->block.data(), t->block.size(),
                    announcedLength(t->curl));
  }
}

// Called by curl for each header line, the blank one included. When a 302 leads to a 200, the
// 302's blank line delivers nothing, the next "HTTP/" line empties block, and the blank line of
// the 200 delivers that head alone.
size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  if (t->headDelivered) return length;  // trailers are not part of the head
  if (startsWithNoCase(data, length, "HTTP/")) {
    t->block.clear();
    t->blockHasLocation = false;
  }
  if (startsWithNoCase(data, length, "Location:")) t->blockHasLocation = true;
  bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (!blankLine) {
    t->block.append(data, length);
    return length;
  }
  long status = 0;
  lib().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  bool interim = status >= 100 && status < 200;
  // Both parts are needed: a 302 without Location is final and delivered at once, and so is a 201
  // that has one.
  bool followed = t->blockHasLocation && (status == 301 || status == 302 || status == 303 || status == 307 ||
                                          status == 308);
  if (!interim && !followed) deliverHead(t);
  return length;
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  // Keeps onHead ahead of the first onBody when onHeaderLine held the head back; otherwise it does
  // nothing.
  deliverHead(t);
  if (t->job->onBody && !t->job->onBody(t->job->user, data, length)) {
    t->stoppedByCaller = true;
    return 0;  // a short count makes curl end the transfer
  }
  return length;
}

// A nonzero result makes curl abort the transfer. The stop request is tested before the idle
// clock, so it also works while connecting.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* t = static_cast<Transfer*>(user);
  if (t->job->stopRequested && t->job->stopRequested(t->job->user)) {
    t->stoppedByCaller = true;
    return 1;
  }
  auto now = std::chrono::steady_clock::now();
  curl_off_t connectTime = 0;
  lib().easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connectTime);
  // The connect time is 0 until a connection stands, which leaves that phase to the connect
  // timeout. Afterwards only a changed count restarts the clock: with a limit of 60000 and the
  // last byte at 5 s, calls before 65 s return 0 and the first one from then on ends the transfer.
  if (connectTime == 0 || downloaded != t->lastDown || uploaded != t->lastUp) {
    t->lastDown = downloaded;
    t->lastUp = uploaded;
    t->lastActivity = now;
    return 0;
  }
  // A limit of zero or less counts as 1 ms; a plain 0 would be reached at once.
  if (now - t->lastActivity >= std::chrono::milliseconds(std::max(1, t->job->idleTimeoutMs))) {
    t->idleTimedOut = true;
    return 1;
  }
  return 0;
}

// The transfer's given socket in place of a new connection: curl closes the duplicate it is handed.
curl_socket_t openGivenSocket(void* user, curlsocktype, curl_sockaddr*) {
  auto* t = static_cast<Transfer*>(user);
  // The duplicate is closed on exec, so child programs do not inherit it, and the caller's own
  // descriptor stays open.
  int fd = ::fcntl(t->job->replySocket, F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// Tells curl to skip connect(), which would fail on a socket that is already connected.
int givenSocketIsConnected(void*, curl_socket_t, curlsocktype) { return CURL_SOCKOPT_ALREADY_CONNECTED; }

// Every connection goes over the given socket: any host and port map to the loopback address, so
// nothing is looked up, and no proxy stands between.
void useGivenSocket(Transfer* t, curl_slist** connectTo) {
  CURL* curl = t->curl;
  *connectTo = lib().slist_append(nullptr, "::127.0.0.1:");
  // curl keeps this pointer without copying the list, so Http_Perform frees it only after the
  // transfer's cleanup.
  lib().easy_setopt(curl, CURLOPT_CONNECT_TO, *connectTo);
  lib().easy_setopt(curl, CURLOPT_PROXY, "");
  lib().easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &openGivenSocket);
  lib().easy_setopt(curl, CURLOPT_OPENSOCKETDATA, t);
  lib().easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &givenSocketIsConnected);
}

// The request header list: no cache, the Accept choice, no 100-continue handshake, then the caller's lines.
curl_slist* buildHeaders(const HttpTransfer& job) {
  curl_slist* list = nullptr;
  list = lib().slist_append(list, "Cache-Control: no-cache");
  list = lib().slist_append(list, "Pragma: no-cache");
  // A name with nothing after its colon removes the header curl would add itself; Accept and
  // Content-Type use the same form below.
  list = lib().slist_append(list, "Expect:");
  std::string accept = job.accept ? std::string("Accept: ") + job.accept : std::string("Accept:");
  list = lib().slist_append(list, accept.c_str());
  bool hasContentType = false;
  const char* p = job.headerText ? job.headerText : "";
  // Splits at CR or LF and skips empty pieces: "A: 1\r\nB: 2" gives "A: 1", an empty piece between
  // CR and LF, then "B: 2".
  while (*p) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    if (end > p) {
      std::string line(p, end);
      if (startsWithNoCase(line.data(), line.size(), "Content-Type:")) hasContentType = true;
      list = lib().slist_append(list, line.c_str());
    }
    p = *end ? end + 1 : end;
  }
  // curl would add a form content type to every body; send only the caller's.
  if (job.sendBody && !hasContentType) list = lib().slist_append(list, "Content-Type:");
  return list;
}

void setMethod(CURL* curl, const HttpTransfer& job) {
  const char* method = job.method ? job.method : "GET";
  if (job.sendBody) {
    // The size goes first because COPYPOSTFIELDS copies at once and needs it; without it the copy
    // would stop at the body's first zero byte.
    lib().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.bodyLength));
    lib().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, job.body ? static_cast<const char*>(job.body) : "");
    // Post fields already select POST; a custom request changes just the verb, so a PUT keeps its
    // body.
    if (std::strcmp(method, "POST") != 0) lib().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  } else if (std::strcmp(method, "GET") == 0) {
    lib().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (std::strcmp(method, "HEAD") == 0) {
    // NOBODY tells curl that no body follows; a custom "HEAD" would leave it waiting for the
    // announced bytes.
    lib().easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    lib().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  }
}

// curl stores t, headers and errorBuffer as pointers, so all three have to outlive easy_perform.
void setOptions(Transfer* t, curl_slist* headers, char* errorBuffer) {
  CURL* curl = t->curl;
  const HttpTransfer& job = *t->job;
  lib().easy_setopt(curl, CURLOPT_URL, job.url);
  lib().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib().easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  lib().easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
  // Keeps curl from using signals, which do not suit a program with several threads.
  lib().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // At least 1, because curl takes 0 as its own default timeout.
  lib().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, job.connectTimeoutMs)));
  lib().easy_setopt(curl, CURLOPT_BUFFERSIZE, kReadChunk);
  lib().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeaderLine);
  lib().easy_setopt(curl, CURLOPT_HEADERDATA, t);
  lib().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBodyBytes);
  lib().easy_setopt(curl, CURLOPT_WRITEDATA, t);
  // Without this curl never calls onProgress, and both stop requests and the idle timeout would go
  // unnoticed.
  lib().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  lib().easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  lib().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  lib().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  setMethod(curl, job);
}

// The callbacks' own flags come first, since curl reports those cases merely as an aborted
// transfer or a write error.
HttpFailure classify(const Transfer& t, CURLcode code) {
  if (t.stoppedByCaller) return HttpFailure::Stopped;
  if (t.idleTimedOut) return t.headDelivered ? HttpFailure::Read : HttpFailure::Send;
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::Url;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return HttpFailure::Connect;
    default:
      break;
  }
  if (t.headDelivered) return HttpFailure::Read;
  curl_off_t connectTime = 0;
  lib().easy_getinfo(t.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
  // No connect time means the timeout struck before a connection stood; other errors that reach
  // this point without a head count as Send.
  if (code == CURLE_OPERATION_TIMEDOUT && connectTime == 0) return HttpFailure::Connect;
  return HttpFailure::Send;
}

}  // namespace

// Does nothing when already open. If global_init fails the session stays closed, and a later call
// tries it again.
bool Http_OpenSession(char* message, size_t size) {
  if (gSessionOpen.load()) return true;
  if (!HttpLibrary_Load(message, size)) return false;
  CURLcode code = lib().global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    copyText(message, size, lib().easy_strerror(code));
    return false;
  }
  gSessionOpen.store(true);
  return true;
}

bool Http_SessionOpen() { return gSessionOpen.load(); }

bool Http_Perform(const HttpTransfer& job, HttpOutcome* outcome) {
  HttpOutcome local;
  HttpOutcome* out = outcome ? outcome : &local;
  *out = HttpOutcome{};
  if (!gSessionOpen.load()) {
    out->failure = HttpFailure::Session;
    copyText(out->message, sizeof out->message, "the HTTP session is not open");
    return false;
  }
  if (!job.url || !*job.url) {
    out->failure = HttpFailure::Url;
    copyText(out->message, sizeof out->message, "no address");
    return false;
  }
  Transfer t;
  t.job = &job;
  t.lastActivity = std::chrono::steady_clock::now();
  t.curl = lib().easy_init();
  if (!t.curl) {
    out->failure = HttpFailure::Session;
    copyText(out->message, sizeof out->message, "cannot create a transfer");
    return false;
  }
  // Zeroed so that its first byte shows whether curl wrote a detailed text; if not, the general
  // text for the code is used.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = buildHeaders(job);
  setOptions(&t, headers, errorBuffer);
  curl_slist* connectTo = nullptr;
  if (job.replySocket >= 0) useGivenSocket(&t, &connectTo);
  CURLcode code = lib().easy_perform(t.curl);
  // A response that ended without body bytes, or a redirect chain that was cut, still had a head.
  if (!t.headDelivered && !t.block.empty() && !t.stoppedByCaller) deliverHead(&t);
  bool ok = code == CURLE_OK;
  if (!ok) {
    // Needs the live handle and the head state settled above: an eleventh redirect exceeds
    // kMaxRedirects, its head is delivered late, and the failure becomes Read.
    out->failure = classify(t, code);
    if (t.idleTimedOut) {
      std::snprintf(out->message, sizeof out->message, "Operation timed out: nothing moved for %d ms",
                    job.idleTimeoutMs);
    } else {
      copyText(out->message, sizeof out->message, errorBuffer[0] ? errorBuffer : lib().easy_strerror(code));
    }
  }
  // The handle goes before the lists it points to; slist_free_all accepts the null connectTo of an
  // ordinary transfer.
  lib().easy_cleanup(t.curl);
  lib().slist_free_all(headers);
  lib().slist_free_all(connectTo);
  return ok;
}

void Http_CloseSession() {
  // The exchange lets one caller alone run the cleanup. The library stays loaded, so the session
  // can be opened again.
  if (!gSessionOpen.exchange(false)) return;
  lib().global_cleanup();
}
