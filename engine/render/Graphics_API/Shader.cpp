// The shader table: the "SHDR" chunk read into shaders, their lookups by name, and the shader state.
#include "engine/render/Graphics_API/Shader.h"

#include <cstring>

#include "engine/core/Base/ChunkList.h"
#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Shader_Internal.h"

namespace {

// Reads the record of one entry; false when any of its words or texts lies outside the data.
class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size, uint32_t at) : data_(data), size_(size), at_(at) {}

  bool Word(uint32_t* out) {
    // The position is tested first so that the subtraction cannot wrap. With 10 bytes of data and
    // a position of 8, 2 bytes are left and the read is refused.
    if (at_ > size_ || size_ - at_ < 4) return false;
    std::memcpy(out, data_ + at_, 4);
    at_ += 4;
    return true;
  }
  // A text whose offset is the next word: null for 0.
  bool Text(const char** out) {
    uint32_t offset;
    if (!Word(&offset)) return false;
    *out = nullptr;
    if (offset == 0) return true;
    // The terminating zero must lie inside the data, as the pointer handed out is later read as a
    // C string. It points into the data and copies nothing.
    if (offset >= size_ || !std::memchr(data_ + offset, 0, size_ - offset)) return false;
    *out = reinterpret_cast<const char*>(data_ + offset);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  uint32_t at_;
};

// Reads the words in their stored order: name, kind, eight texts, attribute count and names, then
// the optional blobs. Nothing enters the table until the whole record has been read, so a damaged
// record adds no shader.
bool loadEntry(const uint8_t* data, size_t size, uint32_t at) {
  RecordReader r(data, size, at);
  const char* name = nullptr;
  uint32_t kind = 0, attributeCount = 0;
  const char* texts[8] = {};
  if (!r.Text(&name) || !r.Word(&kind)) return false;
  for (const char*& t : texts)
    if (!r.Text(&t)) return false;
  // Each attribute takes a 4-byte word, so a count above a quarter of the data cannot be genuine.
  // This bounds the loop before it starts.
  if (!r.Word(&attributeCount) || attributeCount > size / 4) return false;
  std::vector<std::string> attributes;
  for (uint32_t i = 0; i < attributeCount; ++i) {
    const char* a = nullptr;
    if (!r.Text(&a)) return false;
    attributes.emplace_back(a ? a : "");
  }
  SShaderBlob blobs[4];
  // The top bit only says that a version word follows the attributes, and it is stripped from the
  // stored kind: 0x80000001 becomes 1. With a version other than 1 the blobs stay at zero.
  if (kind & 0x80000000u) {
    kind &= 0x7FFFFFFFu;
    uint32_t version = 0;
    if (!r.Word(&version)) return false;
    if (version == 1)
      for (SShaderBlob& b : blobs)
        if (!r.Word(&b.offset) || !r.Word(&b.size)) return false;
  }
  CShader* shader = Shader_Add(name, kind, texts, blobs, attributes);
  // Shader_Compile fails without setting hasError when either HLSL text is missing or empty, so
  // that case gets its message here. A shader that fails to compile keeps its place in the table
  // and does not make the load fail.
  if (!Shader_Compile(shader) && !shader->hasError) {
    LogConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                       shader->name.c_str());
    shader->hasError = true;
    shader->errorText = "Invalid shader";
  }
  return true;
}

}  // namespace

SShaderState& Shader_State() {
  static SShaderState state;
  return state;
}

// An empty chunk counts as success with no shaders. When a later entry is damaged, the shaders
// added before it stay in the table until Shader_FreeAll.
bool Shader_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize) {
  if (chunkSize == 0) return true;
  SChunkList list;
  if (!ChunkList_Open(data, dataSize, chunkOffset, chunkSize, &list)) return false;
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t at = ChunkList_Entry(list, i);
    if (at != 0 && !loadEntry(data, dataSize, at)) return false;
  }
  return true;
}

// Adds the shader uncompiled; the table owns it until Shader_FreeAll. The source pointers are
// stored as given, so their texts must outlive the shader, while the name and attributes are
// copied.
CShader* Shader_Add(const char* name, uint32_t kind, const char* const texts[8], const SShaderBlob blobs[4],
                    const std::vector<std::string>& attributes) {
  SShaderState& s = Shader_State();
  auto* shader = new CShader();
  // Taken before the push, so the index equals the position that Shader_Get looks up.
  shader->index = static_cast<int32_t>(s.shaders.size());
  shader->name = name ? name : "";
  shader->kind = kind;
  for (int i = 0; i < 8; ++i) shader->sources[i] = texts ? texts[i] : nullptr;
  for (int i = 0; i < 4 && blobs; ++i) shader->blobs[i] = blobs[i];
  shader->attributes = attributes;
  s.shaders.push_back(shader);
  return shader;
}

// Both lookups try "_" and the name first, then the name itself.
int32_t Shader_FindUniform(const CShader* shader, const char* name) {
  if (!shader || !shader->d3d || !name) return -1;
  const std::vector<SShaderUniform>& u = shader->d3d->uniforms;
  std::string underscored = std::string("_") + name;
  for (const std::string& wanted : {underscored, std::string(name)})
    for (size_t i = 0; i < u.size(); ++i)
      if (u[i].name == wanted)
        return static_cast<int32_t>(i);
  return -1;
}

// Unlike Shader_FindUniform this returns the register index itself, read from the stages'
// constants, because a texture is bound to that number.
int32_t Shader_FindSampler(const CShader* shader, const char* name) {
  if (!shader || !shader->d3d || !name) return -1;
  std::string underscored = std::string("_") + name;
  for (const std::string& wanted : {underscored, std::string(name)})
    for (const GfxShaderCode* code : {&shader->d3d->vertex, &shader->d3d->pixel})
      for (const GfxShaderConstant& c : code->constants)
        if (c.registerSet == GfxRegisterSet::Sampler && c.name == wanted) return static_cast<int32_t>(c.registerIndex);
  return -1;
}

int32_t Shader_Count() { return static_cast<int32_t>(Shader_State().shaders.size()); }

CShader* Shader_Get(int32_t handle) {
  SShaderState& s = Shader_State();
  return handle >= 0 && handle < Shader_Count() ? s.shaders[static_cast<size_t>(handle)] : nullptr;
}

void Shader_FreeAll() {
  SShaderState& s = Shader_State();
  // Unbinds the program from the device before the loop releases it. The device must still exist
  // at this point, since CShaderD3D::Release skips the program's release without one.
  if (s.current) Shader_SetCurrent(nullptr);
  for (CShader* shader : s.shaders) {
    if (shader->d3d) shader->d3d->Release();
    delete shader->d3d;
    delete shader;
  }
  // Also drops the cache of compiled texts, so a later load compiles them again.
  s = SShaderState{};
}

CShader* Shader_GetCurrent() { return Shader_State().current; }
bool Shader_ChangePending() { return Shader_State().differs; }
int32_t Shader_BaseTextureStage() { return Shader_State().baseTextureStage; }

// Only records the wish; the device changes in Shader_Apply. Wanting B while A is current sets the
// flag, and wanting A again before the apply clears it.
void Shader_SetWanted(CShader* shader) {
  SShaderState& s = Shader_State();
  s.wanted = shader;
  s.differs = s.wanted != s.current;
}
