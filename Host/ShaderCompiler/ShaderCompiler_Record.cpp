// The record a compile sends back: whether it compiled, the compiler's messages and the compiled code.
#include <cstring>

#include "Host/ShaderCompiler/ShaderCompiler_Internal.h"

namespace {

// Builds the record as a flat run of 32-bit words and length-prefixed texts. Nothing in it marks
// field types, so Reader must ask for the fields in exactly the order they were written.
class Writer {
 public:
  // The four bytes go out in the machine's own order, which Reader::U32 copies straight back.
  void U32(uint32_t v) { bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void Text(const std::string& t) {
    U32(static_cast<uint32_t>(t.size()));
    bytes_.insert(bytes_.end(), t.begin(), t.end());
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Keeps a reference, so the bytes must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool U32(uint32_t* v) {
    // at_ never passes the size, so this subtraction cannot wrap round.
    if (bytes_.size() - at_ < 4) return false;
    std::memcpy(v, bytes_.data() + at_, 4);
    at_ += 4;
    return true;
  }
  bool Text(std::string* t) {
    uint32_t n;
    // The length is checked against what is left before any byte is copied.
    if (!U32(&n) || bytes_.size() - at_ < n) return false;
    t->assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> ShaderCompiler_Encode(bool ok, const std::string& messages, const GfxShaderCode& code) {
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
    // Three flags share a word: a matrix of unsigned integers that is not transposed gives 1 + 4 =
    // 5.
    w.U32((c.matrix ? 1u : 0u) | (c.transposed ? 2u : 0u) | (c.unsignedInt ? 4u : 0u));
  }
  w.U32(static_cast<uint32_t>(code.varyings.size()));
  for (const GfxShaderVarying& v : code.varyings) {
    w.Text(v.glslName);
    // Usage 5 with index 2 becomes 5 + 2 * 256 = 517; decoding takes 5 from the low byte and 2
    // from the next.
    w.U32(static_cast<uint32_t>(v.usage) | static_cast<uint32_t>(v.usageIndex) << 8);
  }
  return w.Bytes();
}

// Mirrors ShaderCompiler_Encode field by field, so change both together. Constants and varyings
// are appended to what the code already holds, and a false return can leave the outputs partly
// filled.
bool ShaderCompiler_Decode(const std::vector<uint8_t>& bytes, bool* ok, std::string* messages, GfxShaderCode* code) {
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

