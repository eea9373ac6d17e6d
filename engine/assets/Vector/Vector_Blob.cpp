// The vector blob parser: little-endian words read through one bounded cursor; the first word that is
// not there, or any count or index that cannot be right, stops the parse with its reason.
#include "engine/assets/Vector/Vector_Blob.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Graphics_API/Image_Decode.h"

namespace {

// Turns a vector blob into SVectorData in one forward pass: optional JPEG tables, items, frames,
// then mask runs. The read functions share one Cursor whose failure is sticky: after the first
// error, reads give 0 and counts give 0, so loops run out quietly and callers test ok() just where
// a bad value would matter. Items come before frames because instances are checked against the
// item count. Mask runs stay packed here and are expanded separately by Vector_DecodeMaskRuns.
constexpr float kTwips = 0.05f;
// All masks of a sprite together (one byte a pixel).
constexpr uint64_t kMaxMaskPixels = uint64_t{1} << 26;

class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size, std::string& error) : data_(data), size_(size), error_(error) {}

  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? size_ - at_ : 0; }
  // Keeps just the first reason, because later failures are mostly its consequences. Returning
  // false lets callers write "return fail(...)".
  bool fail(const std::string& why) {
    if (ok_) error_ = why + " at byte " + std::to_string(at_);
    ok_ = false;
    return false;
  }
  int32_t word() {
    // at_ never passes size_, so the subtraction cannot wrap, whereas at_ + 4 > size_ could
    // overflow.
    if (!ok_ || size_ - at_ < 4) {
      fail("blob ends early");
      return 0;
    }
    int32_t v;
    std::memcpy(&v, data_ + at_, 4);
    at_ += 4;
    return v;
  }
  float real() {
    int32_t w = word();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  uint32_t colour() {
    uint32_t w = static_cast<uint32_t>(word());  // bytes R, G, B, A
    // Swaps red and blue: bytes 11 22 33 FF read as 0xFF332211 and become 0xFF112233.
    return (w & 0xFF) << 16 | (w & 0xFF00) | (w >> 16 & 0xFF) | (w & 0xFF000000u);
  }
  void skip(int n) {
    for (int i = 0; i < n; ++i) word();
  }
  // A count whose elements take at least `bytesEach` bytes each must fit in what is left.
  uint32_t count(const char* what, size_t bytesEach, uint32_t most = UINT32_MAX) {
    int32_t n = word();
    if (!ok_) return 0;
    // Tested before callers resize their vectors, so a huge count cannot ask for memory the blob
    // has no data for. The product is taken in 64 bits so that it cannot wrap. With 80 bytes left,
    // 10 elements of 8 bytes pass and 11 fail.
    if (n < 0 || static_cast<uint32_t>(n) > most || static_cast<uint64_t>(n) * bytesEach > left()) {
      fail(std::string("bad ") + what + " count " + std::to_string(n));
      return 0;
    }
    return static_cast<uint32_t>(n);
  }
  // `n` bytes, then padding to a whole word.
  bool bytes(size_t n, std::vector<uint8_t>& out) {
    if (!ok_ || n > size_ - at_) return fail("data block runs past the end");
    out.assign(data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
  }
  bool pad() {
    // Alignment is counted from the start of the blob: at_ 13 skips 3 bytes, and at_ 12 skips none
    // thanks to the outer % 4.
    size_t extra = (4 - at_ % 4) % 4;
    if (!ok_ || extra > size_ - at_) return fail("padding runs past the end");
    at_ += extra;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
  std::string& error_;
};

SVectorMatrix readMatrix(Cursor& in) {
  SVectorMatrix m;
  // The blob stores the matrix by rows, a c tx and then b d ty, and the comma operators fix the
  // reading order.
  m.a = in.real(), m.c = in.real(), m.tx = in.real();
  m.b = in.real(), m.d = in.real(), m.ty = in.real();
  return m;
}

void readFill(Cursor& in, const std::vector<SVectorItem>& items, SVectorFillStyle& f) {
  int32_t type = in.word();
  if (type == 1) {
    f.type = EVectorFill::Solid;
    f.colour = in.colour();
  } else if (type == 2) {
    f.type = EVectorFill::Gradient;
    f.gradientKind = in.word();
    f.matrix = readMatrix(in);
    in.skip(3);
    uint32_t k = in.count("gradient stop", 8);
    f.stops.resize(k);
    for (SVectorStop& s : f.stops) {
      s.ratio = in.word() & 0xFF;
      s.colour = in.colour();
    }
  } else if (type == 3) {
    f.type = EVectorFill::Bitmap;
    f.bitmapFillKind = in.word();
    int32_t id = in.word();
    f.matrix = readMatrix(in);
    in.skip(3);
    // The search covers just the items already parsed, and stops at the first match because
    // bitmapItem is then no longer negative. It matches on id alone, so the drawing code tests the
    // item's kind. Without a match the fill keeps -1 and is not drawn.
    for (size_t i = 0; i < items.size() && f.bitmapItem < 0; ++i)
      if (items[i].id == id) f.bitmapItem = static_cast<int32_t>(i);
  }
}

// n triangles of three index words, each index below `limit`.
void readIndices(Cursor& in, uint32_t n, uint32_t limit, std::vector<uint16_t>& out) {
  out.resize(static_cast<size_t>(n) * 3);
  for (uint16_t& v : out) {
    int32_t w = in.word();
    if (!in.ok()) return;
    if (w < 0 || static_cast<uint32_t>(w) >= limit) {
      in.fail("triangle index " + std::to_string(w) + " outside its " + std::to_string(limit) + " vertices");
      return;
    }
    // The cast loses nothing: callers cap the vertex count at 65536, so the largest index that
    // passes is 65535. With no vertices, any index fails.
    v = static_cast<uint16_t>(w);
  }
}

void readFloats(Cursor& in, uint32_t pairs, std::vector<float>& out) {
  out.resize(static_cast<size_t>(pairs) * 2);
  for (float& v : out) v = in.real();
}

void readPart(Cursor& in, const SVectorSubShape& sub, SVectorPart& p) {
  in.word();
  p.fillStyle = in.word();
  p.lineStyle = in.word();
  if (!in.ok()) return;
  // Checked against the sizes of this sub-shape's tables, which readShape fills before it reads
  // the parts. -1 means no fill.
  if (p.fillStyle < -1 || p.fillStyle >= static_cast<int32_t>(sub.fills.size())) {
    in.fail("fill style index " + std::to_string(p.fillStyle) + " out of range");
    return;
  }
  if (p.lineStyle < -1 || p.lineStyle >= static_cast<int32_t>(sub.lineColours.size())) {
    in.fail("line style index " + std::to_string(p.lineStyle) + " out of range");
    return;
  }
  uint32_t v = in.count("vertex", 8, kVectorMaxPartVertices);
  uint32_t e = in.count("pair", 8);
  uint32_t r = in.count("triangle", 12);
  uint32_t lv = in.count("line vertex", 8, kVectorMaxPartVertices);
  uint32_t lr = in.count("line triangle", 12);
  if (!in.ok()) return;
  // Each count fitted by itself, but together they may not: with 80 bytes left, 10 vertices (80
  // bytes) and 6 triangles (72 bytes) pass singly and fail here. The sum is tested before the
  // arrays are allocated.
  if ((static_cast<uint64_t>(v) + lv) * 8 + static_cast<uint64_t>(e) * 8 + (static_cast<uint64_t>(r) + lr) * 12 >
      in.left()) {
    in.fail("part runs past the end");
    return;
  }
  readFloats(in, v, p.vertices);
  in.skip(static_cast<int>(e * 2));
  readIndices(in, r, v, p.triangles);
  readFloats(in, lv, p.lineVertices);
  readIndices(in, lr, lv, p.lineTriangles);
}

void readShape(Cursor& in, const std::vector<SVectorItem>& items, SVectorItem& item) {
  in.skip(4);
  // 12 bytes is the smallest sub-shape: its three count words. Likewise a part takes at least 32,
  // its three leading words and five counts.
  uint32_t s = in.count("sub-shape", 12);
  item.subShapes.resize(s);
  for (SVectorSubShape& sub : item.subShapes) {
    uint32_t f = in.count("fill style", 4);
    uint32_t l = in.count("line style", 4);
    uint32_t p = in.count("part", 32);
    sub.fills.resize(f);
    for (SVectorFillStyle& fill : sub.fills) readFill(in, items, fill);
    sub.lineColours.resize(l);
    for (uint32_t& c : sub.lineColours) c = in.colour();
    sub.parts.resize(p);
    for (SVectorPart& part : sub.parts) {
      if (!in.ok()) return;
      readPart(in, sub, part);
    }
    if (!in.ok()) return;
  }
}

void readBitmap(Cursor& in, SVectorItem& item) {
  item.format = in.word();
  item.width = in.word();
  item.height = in.word();
  // Braces guarantee that the three reads run left to right; as function arguments their order
  // would be unspecified.
  int32_t lengths[3] = {in.word(), in.word(), in.word()};
  if (!in.ok()) return;
  if (item.width < 0 || item.height < 0 || item.width > kImageMaxSide || item.height > kImageMaxSide) {
    in.fail("bad bitmap size " + std::to_string(item.width) + " x " + std::to_string(item.height));
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (lengths[i] < 0) {
      in.fail("bad bitmap data length " + std::to_string(lengths[i]));
      return;
    }
    in.bytes(static_cast<size_t>(lengths[i]), item.data[i]);
  }
  // The three blocks lie back to back and are padded once, after the last: lengths 5, 3 and 2 make
  // 10 bytes and then 2 of padding.
  in.pad();
}

void readInstance(Cursor& in, size_t itemCount, SVectorInstance& inst) {
  inst.drawn = in.word() != 0;
  inst.item = in.word();
  inst.depth = in.word();
  inst.clipDepth = in.word();
  for (int32_t& m : inst.multiply) m = in.word();
  for (int32_t& a : inst.add) a = in.word();
  in.skip(4);
  inst.matrix = readMatrix(in);
  in.skip(3);
  // DrawVectorShapes indexes the item list with this value without a test of its own, so the range
  // must be settled here.
  if (in.ok() && (inst.item < 0 || static_cast<size_t>(inst.item) >= itemCount))
    in.fail("instance names item " + std::to_string(inst.item) + " of " + std::to_string(itemCount));
}

void readFrames(Cursor& in, SVectorData& out, uint32_t& maskCount) {
  in.word();
  uint32_t frames = in.count("frame", 24);
  out.left = in.real() * kTwips, out.right = in.real() * kTwips;
  out.top = in.real() * kTwips, out.bottom = in.real() * kTwips;
  maskCount = in.count("mask", 4);
  out.maskWidth = in.word();
  out.maskHeight = in.word();
  if (in.ok() && maskCount > 0 &&
      (out.maskWidth <= 0 || out.maskHeight <= 0 || out.maskWidth > kImageMaxSide || out.maskHeight > kImageMaxSide))
    in.fail("bad mask size " + std::to_string(out.maskWidth) + " x " + std::to_string(out.maskHeight));
  // The blob's size does not bound the decoded masks, since one run byte can stand for 128 pixels,
  // hence this separate limit. Masks of 1024 x 1024 take 2^20 pixels each, so 64 of them just fit
  // and 65 fail.
  if (in.ok() && static_cast<uint64_t>(out.maskWidth) * static_cast<uint64_t>(out.maskHeight) * maskCount > kMaxMaskPixels)
    in.fail("masks too large");
  out.frames.resize(in.ok() ? frames : 0);
  for (SVectorFrame& f : out.frames) {
    uint32_t n = in.count("instance", 100);
    f.left = in.real() * kTwips, f.right = in.real() * kTwips;
    f.top = in.real() * kTwips, f.bottom = in.real() * kTwips;
    f.instances.resize(n);
    for (SVectorInstance& inst : f.instances) readInstance(in, out.items.size(), inst);
    if (!in.ok()) return;
  }
}

}  // namespace

bool Vector_ParseBlob(const uint8_t* data, size_t size, SVectorData& out, std::string& error) {
  // Starts from empty data, so nothing from an earlier parse stays in a reused object.
  out = SVectorData{};
  Cursor in(data, size, error);
  int32_t tables = in.word();
  if (in.ok() && tables < 0) return in.fail("bad JPEG tables length");
  if (tables > 0 && in.bytes(static_cast<size_t>(tables), out.jpegTables)) in.pad();
  uint32_t count = in.count("item", 8);
  out.items.reserve(count);
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    SVectorItem item;
    int32_t kind = in.word();
    item.id = in.word();
    if (kind == 1) {
      item.kind = EVectorItem::Shape;
      readShape(in, out.items, item);
    } else if (kind == 2) {
      item.kind = EVectorItem::Bitmap;
      readBitmap(in, item);
    }
    // Items of an unknown kind are kept as Empty, because instances name items by position and
    // dropping one would shift those after it. A shape is added after it has been read, so its
    // fills cannot find the shape itself.
    out.items.push_back(std::move(item));
  }
  uint32_t masks = 0;
  readFrames(in, out, masks);
  out.maskRuns.resize(in.ok() ? masks : 0);
  for (std::vector<uint8_t>& runs : out.maskRuns) {
    int32_t n = in.word();
    if (in.ok() && n < 0) return in.fail("bad mask length");
    if (!in.bytes(static_cast<size_t>(n), runs) || !in.pad()) break;
  }
  return in.ok();
}

void Vector_DecodeMaskRuns(const std::vector<uint8_t>& runs, int32_t width, int32_t height,
                           std::vector<uint8_t>& mask) {
  size_t total = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  mask.assign(total, 0);
  if (total == 0) return;
  size_t at = 0;
  for (uint8_t r : runs) {
    // A byte of 0x85 writes 5 + 1 = 6 ones, and 0x05 writes 6 zeros. The minimum cuts the last run
    // at the end of the mask.
    size_t n = std::min<size_t>((r & 0x7Fu) + 1u, total - at);
    std::memset(mask.data() + at, r >> 7, n);
    at += n;
    if (at == total) break;
  }
}
