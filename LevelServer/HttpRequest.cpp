// The incremental HTTP/1.1 request reader.
#include "LevelServer/HttpRequest.h"

#include <algorithm>
#include <vector>

namespace levelserver {
namespace {

// Builds one request at a time from bytes that may arrive in pieces of whatever size. Feed drives
// a state machine: it gathers the head up to its empty line, readHead parses it in one go and
// picks the framing, and then a counted body, or chunks and a trailer, lead to Done. Unfinished
// heads and lines wait in m_head and m_line between calls, so it does not matter where the input
// is split. Errors go through fail, which keeps the status to answer. After Done or Failed no more
// bytes are taken until Reset.
constexpr size_t kMaxChunkLine = 1024;
constexpr size_t kMaxMethod = 16;
// Eighteen digits stay below 10^18, so std::stoull in readHeader can neither overflow nor throw.
constexpr size_t kMaxLengthDigits = 18;

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); }

// A control character other than a tab, which no header value or chunk extension may hold.
bool isControl(char c) {
  // As unsigned values, bytes from 0x80 up (UTF-8 text) pass the test below; as a signed char they
  // would be negative and count as below 0x20.
  auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t') || b == 0x7F;
}

// Folds only ASCII letters, so the result does not depend on the locale.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lines of a head without its final empty line; empty when a line holds a lone CR.
bool splitLines(std::string_view head, std::vector<std::string_view>* lines) {
  while (!head.empty()) {
    size_t end = head.find("\r\n");
    std::string_view line = head.substr(0, end);
    // The cut is at the first CRLF, so a line ending in CR CR LF still holds one CR here and is
    // refused.
    if (line.find('\r') != std::string_view::npos) return false;
    lines->push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace

// Framing flags and counts must not reach the next request on the connection: a leftover
// m_haveLength would make a chunked request fail with 400. The limits in m_limits stay.
void HttpRequestReader::Reset() {
  m_state = State::Head;
  m_error = 0;
  m_started = false;
  m_head.clear();
  m_line.clear();
  m_trailerBytes = 0;
  m_contentLength = 0;
  m_chunkLeft = 0;
  m_haveLength = false;
  m_chunked = false;
  m_request = HttpRequest();
}

// Gives the body's memory back at once instead of holding it until Reset; the status stays in
// m_error.
void HttpRequestReader::fail(int status) {
  m_state = State::Failed;
  m_error = status;
  m_request.body.clear();
  m_request.body.shrink_to_fit();
}

// Returns how many bytes were taken. Bytes past the end of the request are left to the caller, who
// can feed them after Reset as the start of the next one.
size_t HttpRequestReader::Feed(std::string_view data) {
  size_t used = 0;
  if (!data.empty()) m_started = true;
  while (used < data.size() && m_state != State::Done && m_state != State::Failed) {
    std::string_view rest = data.substr(used);
    switch (m_state) {
      case State::Head:
        used += feedHead(rest);
        break;
      case State::Body: {
        // Takes no more than the body still lacks: with a length of 10 and 7 bytes held, 3 of 8
        // offered bytes are used and 5 are left over.
        size_t n = static_cast<size_t>(std::min<uint64_t>(rest.size(), m_contentLength - m_request.body.size()));
        m_request.body.append(rest.substr(0, n));
        used += n;
        if (m_request.body.size() == m_contentLength) m_state = State::Done;
        break;
      }
      case State::ChunkSize:
        used += feedLine(rest, kMaxChunkLine);
        // feedLine may have failed the request or run out of input, so the line is parsed only if
        // the state is unchanged and its LF is there.
        if (m_state == State::ChunkSize && !m_line.empty() && m_line.back() == '\n') chunkSizeLine();
        break;
      case State::ChunkData: {
        size_t n = static_cast<size_t>(std::min<uint64_t>(rest.size(), m_chunkLeft));
        m_request.body.append(rest.substr(0, n));
        m_chunkLeft -= n;
        used += n;
        if (m_chunkLeft == 0) m_state = State::ChunkEnd;
        break;
      }
      case State::ChunkEnd:
        // Only a bare CRLF may follow a chunk's data. A cap of 1 leaves room for the CR alone, as
        // feedLine adds the LF without testing the cap.
        used += feedLine(rest, 1);
        if (m_state == State::ChunkEnd && !m_line.empty() && m_line.back() == '\n') {
          if (m_line != "\r\n") {
            fail(400);
            break;
          }
          m_line.clear();
          m_state = State::ChunkSize;
        }
        break;
      case State::Trailer:
        used += feedLine(rest, m_limits.maxHead);
        if (m_state == State::Trailer && !m_line.empty() && m_line.back() == '\n') trailerLine();
        break;
      case State::Done:
      case State::Failed:
        break;
    }
  }
  return used;
}

size_t HttpRequestReader::feedHead(std::string_view data) {
  size_t used = 0;
  while (used < data.size()) {
    char c = data[used++];
    // c is not appended yet, so back() is the byte before it; a LF without CR is refused here and
    // splitLines need only look for CRLF.
    if (c == '\n' && (m_head.empty() || m_head.back() != '\r')) {
      fail(400);
      return used;
    }
    m_head.push_back(c);
    if (m_head == "\r\n") {  // an empty line before the request line is passed over
      m_head.clear();
      continue;
    }
    // Tested on each byte, so an endless head is stopped one byte past the limit. CRLFs and the
    // closing empty line count too.
    if (m_head.size() > m_limits.maxHead) {
      fail(431);
      return used;
    }
    if (c == '\n' && m_head.size() >= 4 && m_head.compare(m_head.size() - 4, 4, "\r\n\r\n") == 0) {
      readHead();
      return used;
    }
  }
  return used;
}

// Adds bytes to the line being read until its CRLF (kept in the line); a line longer than cap bytes
// before its CRLF, or a LF without CR, fails the request.
size_t HttpRequestReader::feedLine(std::string_view data, size_t cap) {
  size_t used = 0;
  while (used < data.size()) {
    char c = data[used++];
    if (c == '\n') {
      if (m_line.empty() || m_line.back() != '\r') {
        fail(400);
        return used;
      }
      m_line.push_back(c);
      return used;
    }
    if (m_line.size() >= cap) {
      fail(m_state == State::Trailer ? 431 : 400);
      return used;
    }
    m_line.push_back(c);
  }
  return used;
}

// The lines are views into m_head, so m_head may be cleared only after the last header has been
// read.
bool HttpRequestReader::readHead() {
  std::vector<std::string_view> lines;
  std::string_view head(m_head);
  head.remove_suffix(4);
  if (!splitLines(head, &lines) || lines.empty()) {
    fail(400);
    return false;
  }
  std::string_view line = lines[0];
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) {
    fail(400);
    return false;
  }
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1), version = line.substr(sp2 + 1);
  // Only a target that starts with '/' is taken, so "*" or an absolute URL gets 400. A third space
  // ends up in version, which is then not 8 characters long.
  bool targetOk = !target.empty() && target[0] == '/' &&
                  std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  if (!isToken(method) || method.size() > kMaxMethod || !targetOk || version.size() != 8 || version.substr(0, 5) != "HTTP/" ||
      version[5] < '0' || version[5] > '9' || version[6] != '.' || version[7] < '0' || version[7] > '9') {
    fail(400);
    return false;
  }
  // The form is right but the version is not 1.0 or 1.1: "HTTP/2.0" gets 505, while "HTTP/1.x" got
  // 400 above.
  if (version[5] != '1' || version[7] > '1') {
    fail(505);
    return false;
  }
  m_request.method = std::string(method);
  m_request.target = std::string(target);
  m_request.minorVersion = version[7] - '0';
  if (lines.size() - 1 > m_limits.maxHeaders) {
    fail(431);
    return false;
  }
  bool sawHost = false;
  // The default of the version, set before the headers because a Connection header may change it.
  m_request.keepAlive = m_request.minorVersion == 1;
  for (size_t i = 1; i < lines.size(); ++i)
    if (!readHeader(lines[i], &sawHost)) return false;
  // Checked after all the headers, since they may come in either order.
  if ((m_chunked && m_haveLength) || (m_request.minorVersion == 1 && !sawHost)) {
    fail(400);
    return false;
  }
  // Must come before the reserve below, which would otherwise allocate whatever size the client
  // names.
  if (m_haveLength && m_contentLength > m_limits.maxBody) {
    fail(413);
    return false;
  }
  m_head.clear();
  m_head.shrink_to_fit();
  if (m_chunked) {
    m_state = State::ChunkSize;
  } else if (m_haveLength && m_contentLength > 0) {
    m_request.body.reserve(static_cast<size_t>(m_contentLength));
    m_state = State::Body;
  } else {
    // No body follows, so there is nothing a "100 Continue" would have to invite.
    m_request.expectContinue = false;
    m_state = State::Done;
  }
  return true;
}

bool HttpRequestReader::readHeader(std::string_view line, bool* sawHost) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
    fail(400);  // also a folded line, which starts with a blank
    return false;
  }
  std::string_view name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
  if (std::any_of(value.begin(), value.end(), isControl)) {
    fail(400);
    return false;
  }
  if (sameText(name, "content-length")) {
    if (value.empty() || value.size() > kMaxLengthDigits || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      fail(400);
      return false;
    }
    uint64_t n = std::stoull(std::string(value));
    // A repeated length fails only when the numbers differ: "5" and "05" agree.
    if (m_haveLength && n != m_contentLength) {
      fail(400);
      return false;
    }
    m_haveLength = true;
    m_contentLength = n;
  } else if (sameText(name, "transfer-encoding")) {
    if (m_chunked) {
      fail(400);
      return false;
    }
    // The whole value is compared, so a list such as "gzip, chunked" gets 501 as well.
    if (!sameText(value, "chunked")) {
      fail(501);
      return false;
    }
    m_chunked = true;
  } else if (sameText(name, "host")) {
    if (*sawHost) {
      fail(400);
      return false;
    }
    *sawHost = true;
  } else if (sameText(name, "connection")) {
    // Walks a comma-separated list such as "close, upgrade"; unknown options are passed over.
    while (!value.empty()) {
      size_t comma = value.find(',');
      std::string_view option = trimmed(value.substr(0, comma));
      if (sameText(option, "close")) m_request.keepAlive = false;
      if (sameText(option, "keep-alive") && m_request.minorVersion == 0) m_request.keepAlive = true;
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  } else if (sameText(name, "expect")) {
    if (!sameText(value, "100-continue")) {
      fail(417);
      return false;
    }
    m_request.expectContinue = true;
  }
  return true;
}

void HttpRequestReader::chunkSizeLine() {
  std::string_view line(m_line);
  line.remove_suffix(2);
  uint64_t size = 0;
  size_t digits = 0;
  for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
    size = size * 16 + static_cast<uint64_t>(hexValue(line[digits]));
    // Tested after each digit, so size never exceeds maxBody before the next multiplication and
    // cannot wrap, however many digits come. "1A" gives 1, then 1 * 16 + 10 = 26.
    if (m_request.body.size() + size > m_limits.maxBody) {
      fail(413);
      return;
    }
  }
  std::string_view extension = line.substr(digits);
  if (digits == 0 || (!extension.empty() && extension[0] != ';') || std::any_of(extension.begin(), extension.end(), isControl)) {
    fail(400);
    return;
  }
  // line and extension point into m_line, so it is cleared only after their last use.
  m_line.clear();
  if (size == 0) {
    m_state = State::Trailer;
  } else {
    m_chunkLeft = size;
    m_state = State::ChunkData;
  }
}

// Trailer lines are counted and dropped, not added to the request. The sum runs over all of them,
// so many short lines meet the same limit as one long line.
void HttpRequestReader::trailerLine() {
  m_trailerBytes += m_line.size();
  bool end = m_line == "\r\n";
  m_line.clear();
  if (m_trailerBytes > m_limits.maxHead) {
    fail(431);
  } else if (end) {
    m_state = State::Done;
  }
}

}  // namespace levelserver
