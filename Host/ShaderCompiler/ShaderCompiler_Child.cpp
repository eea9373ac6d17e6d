// Each compile runs in a child process: the front end has inputs on which it crashes, and a game's
// data file must not take the runner down with it. The child writes its result into a pipe as one
// record; a child that dies, or takes longer than kDeadlineMs, is a failed compile.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "Host/ShaderCompiler/ShaderCompiler_Internal.h"

namespace {

constexpr int kDeadlineMs = 20000;

// Builds the record the child sends back: numbers as four bytes in the machine's own order, texts
// as a length followed by the bytes. Both ends are the same program on the same machine, so the
// byte order needs no conversion.
class Writer {
 public:
  void U32(uint32_t v) { bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void Text(const std::string& t) {
    U32(static_cast<uint32_t>(t.size()));
    bytes_.insert(bytes_.end(), t.begin(), t.end());
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads a record in the order it was written. It keeps a reference, so the bytes must outlive it,
// and at_ never passes their end, which keeps the size subtractions from wrapping.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool U32(uint32_t* v) {
    if (bytes_.size() - at_ < 4) return false;
    std::memcpy(v, bytes_.data() + at_, 4);
    at_ += 4;
    return true;
  }
  bool Text(std::string* t) {
    uint32_t n;
    // Compares the length with what is left instead of adding it to at_, so a huge length cannot
    // overflow.
    if (!U32(&n) || bytes_.size() - at_ < n) return false;
    t->assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// The order of the fields is the whole format; decode must read them in exactly this order.
std::vector<uint8_t> encode(bool ok, const std::string& messages, const GfxShaderCode& code) {
  Writer w;
  w.U32(ok ? 1 : 0);
  w.Text(messages);
  w.Text(code.text);
  w.U32(static_cast<uint32_t>(code.constants.size()));
  for (const GfxShaderConstant& c : code.constants) {
    w.Text(c.name);
    w.Text(c.glslName);
    for (uint32_t v : {c.registerSet, c.registerIndex, c.registerCount, c.cls, c.type, c.rows, c.columns, c.elements,
                       c.bytes, c.components})
      w.U32(v);
    w.U32((c.matrix ? 1u : 0u) | (c.transposed ? 2u : 0u) | (c.unsignedInt ? 4u : 0u));
  }
  w.U32(static_cast<uint32_t>(code.varyings.size()));
  for (const GfxShaderVarying& v : code.varyings) {
    w.Text(v.glslName);
    // Usage in the low byte, index in the next: usage 5 with index 2 is stored as 0x205.
    w.U32(static_cast<uint32_t>(v.usage) | static_cast<uint32_t>(v.usageIndex) << 8);
  }
  return w.Bytes();
}

// Fills its outputs as it goes, so after false they may be partly set. The counts are not used to
// reserve memory; one that is too large ends at the first short read.
bool decode(const std::vector<uint8_t>& bytes, bool* ok, std::string* messages, GfxShaderCode* code) {
  Reader r(bytes);
  uint32_t flag, count;
  if (!r.U32(&flag) || !r.Text(messages) || !r.Text(&code->text) || !r.U32(&count)) return false;
  *ok = flag == 1;
  for (uint32_t i = 0; i < count; ++i) {
    GfxShaderConstant c;
    uint32_t bits;
    if (!r.Text(&c.name) || !r.Text(&c.glslName)) return false;
    for (uint32_t* v : {&c.registerSet, &c.registerIndex, &c.registerCount, &c.cls, &c.type, &c.rows, &c.columns,
                        &c.elements, &c.bytes, &c.components})
      if (!r.U32(v)) return false;
    if (!r.U32(&bits)) return false;
    c.matrix = bits & 1, c.transposed = bits & 2, c.unsignedInt = bits & 4;
    code->constants.push_back(c);
  }
  if (!r.U32(&count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    GfxShaderVarying v;
    uint32_t bits;
    if (!r.Text(&v.glslName) || !r.U32(&bits)) return false;
    v.usage = static_cast<uint8_t>(bits), v.usageIndex = static_cast<uint8_t>(bits >> 8);
    code->varyings.push_back(v);
  }
  return true;
}

void writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads until the child closes the pipe; false when the deadline passes first.
bool readAll(int fd, std::vector<uint8_t>* out) {
  // Fixed once for the whole transfer, so a child that trickles bytes cannot extend it: after 5000
  // ms, the next poll waits at most 15000.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  uint8_t buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop like the end of the data; a record cut short is then caught by
    // decode.
    if (n <= 0) return true;
    out->insert(out->end(), buffer, buffer + n);
  }
}

}  // namespace

bool ShaderCompiler_Compile(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages) {
  if (!hlsl || !out) return false;
  *out = GfxShaderCode{};
  out->stage = stage;
  ShaderCompiler_Prepare();
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    GfxShaderCode code;
    std::string text;
    bool ok = ShaderCompiler_CompileHere(stage, hlsl, &code, &text);
    writeAll(fds[1], encode(ok, text, code));
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent, which
    // would otherwise act twice.
    _exit(0);
  }
  // The parent must drop its own write end, or the pipe would never report its end and each
  // compile would last until the deadline.
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return false;
  }
  std::vector<uint8_t> bytes;
  // The pipe is drained before waiting for the child: a record larger than the pipe's buffer would
  // block the child's write while the parent waited for its exit.
  bool finished = readAll(fds[0], &bytes);
  close(fds[0]);
  if (!finished) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool ok = false;
  std::string text;
  GfxShaderCode code;
  // The record is decoded only after a normal exit. A program with plain HLSL errors passes this
  // test: it arrives as a whole record with ok false and the compiler's own messages.
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(bytes, &ok, &text, &code)) {
    if (messages) *messages += finished ? "The shader compiler failed on this program.\n"
                                        : "The shader compiler took too long on this program.\n";
    return false;
  }
  if (messages) *messages += text;
  code.stage = stage;
  *out = code;
  return ok;
}
