// Until the vertex batch is wired in, requests are written into a scratch block (and copied when tests
// capture them).
#include "Files/Graphics_API/Graphics_DrawSink.h"

#include <cstring>

namespace {

struct SSink {
  std::vector<uint8_t> scratch;
  bool capture = false;
  bool pending = false;  // the last captured request still waits for its vertices
  std::vector<SDrawRequest> requests;
};

SSink& sink() {
  static SSink s;
  return s;
}

// Copies the scratch block into the last captured request once its vertices are written.
void settle() {
  SSink& s = sink();
  if (!s.pending) return;
  SDrawRequest& r = s.requests.back();
  std::memcpy(r.bytes.data(), s.scratch.data(), r.bytes.size());
  s.pending = false;
}

}  // namespace

void* GR_DrawSink_Alloc(int32_t kind, STexture* texture, int32_t vertexSize, int32_t count) {
  SSink& s = sink();
  settle();
  if (count < 1) count = 1;
  size_t bytes = static_cast<size_t>(vertexSize) * static_cast<size_t>(count);
  if (s.scratch.size() < bytes) s.scratch.resize(bytes);
  if (s.capture) {
    s.requests.push_back({kind, texture, vertexSize, count, std::vector<uint8_t>(bytes)});
    s.pending = true;
  }
  return s.scratch.data();
}

void GR_DrawSink_Flush() { settle(); }

float GR_DrawSink_OffsetX() { return 1.0f; }
float GR_DrawSink_OffsetY() { return 1.0f; }
float GR_DrawSink_Depth() { return 0.0f; }

void GR_DrawSink_Capture(bool on) {
  settle();
  sink().capture = on;
}

const std::vector<SDrawRequest>& GR_DrawSink_Requests() {
  settle();
  return sink().requests;
}

void GR_DrawSink_ClearRequests() {
  settle();
  sink().requests.clear();
  sink().requests.shrink_to_fit();
}
