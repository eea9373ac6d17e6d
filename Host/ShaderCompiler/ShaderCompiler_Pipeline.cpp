// HLSL to SPIR-V with glslang's HLSL front end, then SPIR-V to GLSL 1.30 with SPIRV-Cross, reflecting
// the constants, samplers and varyings on the way. This runs in the compiling program.
#define ENABLE_HLSL 1
#include "Host/ShaderCompiler/ShaderCompiler_Internal.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

namespace {

constexpr unsigned kUniformBlockBinding = 64;  // keeps the constant blocks clear of sampler registers

// glslang needs its process-wide setup before the first shader is made; concurrent first callers
// wait here until it is done.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

void appendText(std::string* out, const char* text) {
  if (!out || !text || !*text) return;
  *out += text;
}

// A semantic split into its name (upper case, system prefix dropped) and index.
struct Semantic {
  std::string name;
  uint8_t index = 0;
};

// Splits off the trailing digits, then maps the system names, so "SV_Target1" becomes COLOR with
// index 1 and "texcoord3" becomes TEXCOORD with index 3. Without digits the index stays 0; null
// gives an empty name.
Semantic splitSemantic(const char* text) {
  Semantic s;
  std::string t = text ? text : "";
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t digits = t.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(t[digits - 1]))) --digits;
  s.name = t.substr(0, digits);
  // Reads at most three digits, which keeps stoi in range, and then keeps the low eight bits.
  if (digits < t.size()) s.index = static_cast<uint8_t>(std::stoi(t.substr(digits, 3)) & 0xFF);
  if (s.name == "SV_POSITION") s.name = "POSITION";
  if (s.name == "SV_TARGET") s.name = "COLOR";
  return s;
}

// The position in the table is the result, in the order of Direct3D 9's vertex declaration usages:
// TEXCOORD gives 5 and COLOR gives 10. The order must therefore stay, and the loop bound must
// match the table's length. Unknown names give 0xFF.
uint8_t usageOf(const std::string& name) {
  static const char* const kUsages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",   "PSIZE",
                                        "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                        "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
  for (uint8_t i = 0; i < 14; ++i)
    if (name == kUsages[i]) return i;
  return 0xFF;
}

// The program text without its comments (each replaced by a space).
std::string withoutComments(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      // Stops on the newline, which the next pass copies, so the lines stay apart.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
      out += ' ';
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The constants the text places itself with "name : register(cN)" (also "iN", "bN", and with a profile
// before the register: "register(ps, c2)"), by name: the register file and the register.
using ExplicitRegisters = std::map<std::string, std::pair<uint32_t, uint32_t>>;

// "float4 tint : register(c5)" yields tint with register 5 of the float file, and "bones[4] :
// register(c10)" yields bones with 10. Sampler registers do not match the pattern; they are read
// from the reflected bindings instead. Comments are removed first, so a declaration that is
// commented out places nothing. When a name matches twice, the later match wins.
ExplicitRegisters explicitRegisters(const char* hlsl) {
  static const std::regex pattern(
      R"(([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*:\s*register\s*\(\s*(?:\w+\s*,\s*)?([cCiIbB])(\d{1,5})\s*\))");
  ExplicitRegisters found;
  std::string text = withoutComments(hlsl ? hlsl : "");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    char file = static_cast<char>(std::tolower(static_cast<unsigned char>((*it)[2].str()[0])));
    uint32_t set = file == 'c' ? GfxRegisterSet::Float4 : file == 'i' ? GfxRegisterSet::Int4 : GfxRegisterSet::Bool;
    found[(*it)[1].str()] = {set, static_cast<uint32_t>(std::stoul((*it)[3].str()))};
  }
  return found;
}

// SPIR-V of one stage, or false with the front end's messages.
bool toSpirv(GfxShaderStage stage, const char* hlsl, std::vector<unsigned>* spirv, std::string* messages) {
  initialiseOnce();
  EShLanguage language = stage == GfxShaderStage::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  shader.setStrings(&hlsl, 1);
  shader.setEntryPoint("main");
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Makes the front end keep the HLSL semantics as decorations in the SPIR-V; Reflector::Varying
  // builds its names from them.
  shader.setEnvTargetHlslFunctionality1();
  shader.setHlslIoMapping(true);
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  shader.setShiftBinding(glslang::EResUbo, kUniformBlockBinding);
  auto rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  bool ok = shader.parse(GetDefaultResources(), 100, false, rules);
  // Appended on success as well, so that warnings reach the caller.
  appendText(messages, shader.getInfoLog());
  if (!ok) return false;
  // Declared after the shader so that it is destroyed first; glslang requires a linked program to
  // go before its shaders.
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO settles the bindings, which Reflector::Sampler later reports as sampler registers.
  if (!program.link(rules) || !program.mapIO()) {
    appendText(messages, program.getInfoLog());
    return false;
  }
  spv::SpvBuildLogger logger;
  glslang::SpvOptions options;
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &logger, &options);
  std::string errors = logger.getAllMessages();
  // An empty result is what counts as failure here; the logger's messages are passed on only then.
  if (spirv->empty()) {
    appendText(messages, errors.c_str());
    return false;
  }
  return true;
}

// Renames the program's uniforms, samplers and varyings inside the SPIRV-Cross compiler and
// records them in the output under the same names. Because it changes the compiler's own names and
// decorations, it has to run before the GLSL is generated. Constants are collected by Constants
// and get their registers only in PlaceConstants; samplers and varyings are recorded at once.
class Reflector {
 public:
  Reflector(spvc_compiler compiler, GfxShaderCode* out, ExplicitRegisters placed)
      : c_(compiler), out_(out), placed_(std::move(placed)) {}

  void Constants(const spvc_reflected_resource& block, int blockNumber) {
    // The first block of a vertex program is "ks_VS" and the second "ks_VS1", so a constant tint
    // in the first is reached as "ks_VS.tint".
    std::string prefix = stage() == GfxShaderStage::Vertex ? "ks_VS" : "ks_PS";
    if (blockNumber > 0) prefix += std::to_string(blockNumber);
    spvc_compiler_set_name(c_, block.id, prefix.c_str());
    spvc_compiler_set_name(c_, block.base_type_id, (prefix + "_Constants").c_str());
    // GLSL 1.30 has no binding qualifier, so the decoration is dropped.
    spvc_compiler_unset_decoration(c_, block.id, SpvDecorationBinding);
    spvc_type type = spvc_compiler_get_type_handle(c_, block.base_type_id);
    unsigned members = spvc_type_get_num_member_types(type);
    for (unsigned m = 0; m < members; ++m) {
      spvc_type t = spvc_compiler_get_type_handle(c_, spvc_type_get_member_type(type, m));
      const char* name = spvc_compiler_get_member_name(c_, block.base_type_id, m);
      // glslang stores HLSL matrices with rows and columns exchanged, so a member marked
      // column-major here was declared row-major. Members that are not matrices lack the mark too,
      // but Member uses the flag for matrices only.
      bool columnMajorHlsl = !spvc_compiler_has_member_decoration(c_, block.base_type_id, m, SpvDecorationColMajor);
      Member(t, name ? name : "", prefix, columnMajorHlsl);
    }
  }

  // Gives every constant of the blocks its registers: a constant the text placed keeps its register;
  // the others take, in declaration order, the lowest run of free registers of their file.
  void PlaceConstants() {
    // Two passes, so that a constant without a register cannot take one that a later declaration
    // names. With a undeclared and b at c0, b gets register 0 first and a then gets 1, though a
    // comes first in the text.
    std::vector<bool> placedHere(pending_.size(), false);
    for (size_t i = 0; i < pending_.size(); ++i) {
      GfxShaderConstant& c = pending_[i];
      auto at = placed_.find(c.name);
      // A register of another file than the constant's own type is ignored, and the constant is
      // placed like the rest.
      if (at == placed_.end() || at->second.first != c.registerSet) continue;
      c.registerIndex = at->second.second;
      take(c.registerSet, c.registerIndex, c.registerCount);
      placedHere[i] = true;
    }
    for (size_t i = 0; i < pending_.size(); ++i) {
      GfxShaderConstant& c = pending_[i];
      if (!placedHere[i]) {
        // Looks for a whole free run: with registers 0 and 3 taken, a matrix needing four starts
        // at 4, since runs from 1, 2 and 3 all meet register 3. Registers past the end of the
        // table count as free, so the search ends.
        uint32_t first = 0;
        while (!isFree(c.registerSet, first, c.registerCount)) ++first;
        c.registerIndex = first;
        take(c.registerSet, first, c.registerCount);
      }
      // The constants come out in declaration order, whichever pass placed them.
      out_->constants.push_back(c);
    }
    pending_.clear();
  }

  void Sampler(const spvc_reflected_resource& r) {
    GfxShaderConstant c;
    c.name = r.name;
    c.glslName = (stage() == GfxShaderStage::Vertex ? "ks_VS_" : "ks_PS_") + c.name;
    spvc_compiler_set_name(c_, r.id, c.glslName.c_str());
    c.registerSet = GfxRegisterSet::Sampler;
    // The binding holds the sampler's register, so it must be read before the decoration is
    // removed on the next line.
    c.registerIndex = spvc_compiler_get_decoration(c_, r.id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(c_, r.id, SpvDecorationBinding);
    c.registerCount = 1;
    c.cls = 4;
    c.type = 12;
    c.bytes = 4;
    out_->constants.push_back(c);
  }

  // Inputs and outputs named after their semantics so that the two stages meet by name.
  void Varying(const spvc_reflected_resource& r, bool input) {
    Semantic s = splitSemantic(spvc_compiler_get_decoration_string(c_, r.id, SpvDecorationUserSemantic));
    std::string suffix = s.name + std::to_string(s.index);
    std::string name;
    bool vertex = stage() == GfxShaderStage::Vertex;
    if (vertex && input) {
      name = "ks_in_" + suffix;
      out_->varyings.push_back(GfxShaderVarying{name, usageOf(s.name), s.index});
    } else if (vertex && s.name == "POSITION") {
      // The position gets a fixed name because finishVertexText copies it into gl_Position; the
      // flag tells it that there is something to copy.
      name = "ks_Position";
      positionOutput_ = true;
    } else if (!vertex && !input) {
      // Pixel outputs are told apart by index alone, so COLOR1 becomes "ks_out_1".
      name = "ks_out_" + std::to_string(s.index);
      out_->varyings.push_back(GfxShaderVarying{name, 0, s.index});
    } else {
      // Vertex outputs and pixel inputs share this form: TEXCOORD0 is "ks_var_TEXCOORD0" in both
      // stages, and that is how they link. They are not listed in varyings.
      name = "ks_var_" + suffix;
    }
    spvc_compiler_set_name(c_, r.id, name.c_str());
    // With locations gone, the names alone decide the matching.
    spvc_compiler_unset_decoration(c_, r.id, SpvDecorationLocation);
  }

  bool PositionOutput() const { return positionOutput_; }

 private:
  GfxShaderStage stage() const { return out_->stage; }

  // Describes one block member and works out how many registers it needs. The result waits in
  // pending_, without a register, for PlaceConstants.
  void Member(spvc_type t, const std::string& name, const std::string& prefix, bool columnMajorHlsl) {
    GfxShaderConstant c;
    c.name = name;
    c.glslName = prefix + "." + name;
    spvc_basetype base = spvc_type_get_basetype(t);
    unsigned vector = spvc_type_get_vector_size(t), columns = spvc_type_get_columns(t);
    unsigned elements = 1;
    // Nested arrays are flattened: [2][3] counts as 6 elements.
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(t); ++d) elements *= spvc_type_get_array_dimension(t, d);
    c.elements = elements ? elements : 1;
    uint32_t perElement = 1;
    c.components = vector;
    if (columns > 1) {
      // The program's matrix has `columns` columns of `vector` components; its column i is the declared row i.
      c.matrix = true;
      c.rows = columns;
      c.columns = vector;
      c.cls = columnMajorHlsl ? 3 : 2;
      c.transposed = !columnMajorHlsl;
      // One register per declared column, or per declared row when row-major. A float4x3 arrives
      // with 4 columns of 3 components: column-major takes 3 registers of 4 components, row-major
      // 4 registers of 3. Its size is 48 bytes either way.
      perElement = columnMajorHlsl ? vector : columns;
      c.components = columnMajorHlsl ? columns : vector;
    } else {
      c.columns = vector;
      c.cls = vector > 1 ? 1 : 0;
    }
    if (base == SPVC_BASETYPE_FP32) {
      c.registerSet = GfxRegisterSet::Float4;
      c.type = 3;
    } else if (base == SPVC_BASETYPE_INT32) {
      c.registerSet = GfxRegisterSet::Int4;
      c.type = 2;
    } else if (base == SPVC_BASETYPE_UINT32 || base == SPVC_BASETYPE_BOOLEAN) {
      // Booleans reach the block as unsigned integers: one boolean register per component.
      c.registerSet = GfxRegisterSet::Bool;
      c.type = 1;
      // Replaces the count set above, so a bool4 array of 2 takes 8 registers.
      perElement = vector;
    } else {
      // Members of other base types get no entry in the constant table.
      return;
    }
    c.registerCount = perElement * c.elements;
    c.bytes = 4 * c.rows * c.columns * c.elements;
    pending_.push_back(c);
  }

  // Whether registers first..first+count-1 of a file are all free.
  bool isFree(uint32_t set, uint32_t first, uint32_t count) const {
    const std::vector<bool>& used = used_[set];
    for (uint32_t r = first; r < first + count && r < used.size(); ++r)
      if (used[r]) return false;
    return true;
  }

  // Grows the file's table as needed. Two constants that name the same register both keep it; it
  // is simply marked twice.
  void take(uint32_t set, uint32_t first, uint32_t count) {
    std::vector<bool>& used = used_[set];
    if (used.size() < first + count) used.resize(first + count, false);
    for (uint32_t r = first; r < first + count; ++r) used[r] = true;
  }

  spvc_compiler c_;
  GfxShaderCode* out_;
  ExplicitRegisters placed_;
  std::vector<GfxShaderConstant> pending_;
  // One table of taken registers per file, indexed by registerSet.
  std::vector<bool> used_[4];
  bool positionOutput_ = false;
};

// Passes each resource with its position in the list, which becomes the block number for
// constants. If the list cannot be fetched, nothing is visited.
template <typename F>
void forEachResource(spvc_resources resources, spvc_resource_type type, F f) {
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  if (spvc_resources_get_resource_list_for_type(resources, type, &list, &count) != SPVC_SUCCESS) return;
  for (size_t i = 0; i < count; ++i) f(list[i], static_cast<int>(i));
}

// The vertex text's position in the device's clip conventions, added at the end of main.
void finishVertexText(std::string* text, bool positionOutput) {
  size_t at = 0;
  // Skips the leading directives and empty lines, because #version has to stay ahead of the
  // inserted uniform.
  while (at < text->size() && ((*text)[at] == '#' || (*text)[at] == '\n')) {
    size_t end = text->find('\n', at);
    at = end == std::string::npos ? text->size() : end + 1;
  }
  text->insert(at, "uniform vec4 ks_DeviceAdjust;\n");
  // SPIRV-Cross writes main last, so the final brace closes it.
  size_t close = text->rfind('}');
  if (close == std::string::npos) return;
  std::string tail;
  // The copy must precede the adjustment, which reads gl_Position. Without a position output of
  // that name, the adjustment works on the gl_Position already in the text.
  if (positionOutput) tail += "    gl_Position = ks_Position;\n";
  // Flips y and turns a depth range of 0..w into -w..w: with w = 1, z = 0 becomes -1 and z = 1
  // stays 1. The adjustment is multiplied by w so that it is a constant offset after the
  // perspective division.
  tail +=
      "    gl_Position = vec4(gl_Position.x + ks_DeviceAdjust.x * gl_Position.w, "
      "-gl_Position.y + ks_DeviceAdjust.y * gl_Position.w, 2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n";
  text->insert(close, tail);
}

// SPIRV-Cross objects and strings belong to the context, so destroying it frees them on each way
// out of toGlsl.
struct ContextOwner {
  spvc_context context = nullptr;
  ~ContextOwner() {
    if (context) spvc_context_destroy(context);
  }
};

bool toGlsl(const std::vector<unsigned>& spirv, const char* hlsl, GfxShaderCode* out, std::string* messages) {
  ContextOwner owner;
  if (spvc_context_create(&owner.context) != SPVC_SUCCESS) return false;
  spvc_context context = owner.context;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  auto fail = [&]() {
    appendText(messages, spvc_context_get_last_error_string(context));
    return false;
  };
  if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) return fail();
  if (spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
      SPVC_SUCCESS)
    return fail();
  spvc_resources resources = nullptr;
  if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) return fail();
  Reflector reflect(compiler, out, explicitRegisters(hlsl));
  forEachResource(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER,
                  [&](const spvc_reflected_resource& r, int i) { reflect.Constants(r, i); });
  // Runs once all blocks are collected, so registers named in a later block are respected by
  // constants of an earlier one.
  reflect.PlaceConstants();
  forEachResource(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE,
                  [&](const spvc_reflected_resource& r, int) { reflect.Sampler(r); });
  forEachResource(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT,
                  [&](const spvc_reflected_resource& r, int) { reflect.Varying(r, true); });
  forEachResource(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT,
                  [&](const spvc_reflected_resource& r, int) { reflect.Varying(r, false); });
  spvc_compiler_options options = nullptr;
  if (spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) return fail();
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 130);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
  // Turns each block into an ordinary struct uniform, whose members are then set by the
  // "prefix.name" recorded as glslName.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
  if (spvc_compiler_install_compiler_options(compiler, options) != SPVC_SUCCESS) return fail();
  const char* text = nullptr;
  if (spvc_compiler_compile(compiler, &text) != SPVC_SUCCESS || !text) return fail();
  // Copied here because the text goes away with the context.
  out->text = text;
  if (out->stage == GfxShaderStage::Vertex) finishVertexText(&out->text, reflect.PositionOutput());
  return true;
}

}  // namespace

bool ShaderCompiler_CompileHere(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages) {
  if (!hlsl || !out) return false;
  *out = GfxShaderCode{};
  // Set again after the reset, because the later steps take the stage from the output to choose
  // prefixes and names.
  out->stage = stage;
  std::vector<unsigned> spirv;
  if (!toSpirv(stage, hlsl, &spirv, messages)) return false;
  return toGlsl(spirv, hlsl, out, messages);
}
