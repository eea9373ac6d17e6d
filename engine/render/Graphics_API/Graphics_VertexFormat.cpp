// The vertex-format table, the declarations built from it, and the vertex_format_* built-ins. The
// built-ins report their errors as non-fatal run-time errors and give -1 (the id from vertex_format_end).
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"

#include <memory>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code/Code_ErrorReport.h"
#include "engine/code/Code/Code_Function.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Later.h"

namespace {

struct FormatState {
  std::vector<std::unique_ptr<SVertexFormat>> table;
  std::unique_ptr<SVertexFormat> building;  // the format under construction
  uint32_t nextBit = 1;
};

FormatState& state() {
  static FormatState s;
  return s;
}

// Script usage 1..14 → the device's declaration usage.
constexpr uint8_t kDeclUsage[15] = {0,
                                    GfxDeclUsage::Position,
                                    GfxDeclUsage::Color,
                                    GfxDeclUsage::Normal,
                                    GfxDeclUsage::TexCoord,
                                    GfxDeclUsage::BlendWeight,
                                    GfxDeclUsage::BlendWeight,
                                    GfxDeclUsage::Tangent,
                                    GfxDeclUsage::Tangent,
                                    GfxDeclUsage::Binormal,
                                    GfxDeclUsage::TessFactor,
                                    GfxDeclUsage::PositionT,
                                    GfxDeclUsage::Fog,
                                    GfxDeclUsage::Depth,
                                    GfxDeclUsage::Sample};

void report(const std::string& message) { Error_ShowRuntime(message.c_str(), false); }

bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }

// The shared body of every adder: checks the count, a format under construction and room for one
// more element, then adds it and doubles the bit.
void addElement(SValue& result, const char* name, int32_t argc, int32_t wantArgc, int32_t type, int32_t usage) {
  Value_SetReal(&result, -1.0);
  FormatState& s = state();
  std::string prefix = std::string(name) + "(): ";
  if (argc != wantArgc) return report(prefix + "Illegal argument count");
  if (!s.building) return report(prefix + "haven't started a new format.");
  if (s.building->elements.size() >= static_cast<size_t>(kVertexFormatMaxElements) || s.nextBit == 0)
    return report(prefix + "Too many elements");
  s.building->AddElement(type, usage, s.nextBit);
  s.nextBit <<= 1;
}

void F_VertexFormatBegin(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  Value_SetReal(&result, -1.0);
  FormatState& s = state();
  if (argc != 0) return report("vertex_format_begin(): Illegal argument count");
  if (s.building) return report("vertex_format_begin(): Can't start a new format, still creating another one.");
  s.building = std::make_unique<SVertexFormat>();
  s.nextBit = 1;
}

void F_VertexFormatAddPosition(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  addElement(result, "vertex_format_add_position", argc, 0, kVertexTypeFloat2, kVertexUsagePosition);
}

void F_VertexFormatAddPosition3d(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  addElement(result, "vertex_format_add_position_3d", argc, 0, kVertexTypeFloat3, kVertexUsagePosition);
}

void F_VertexFormatAddNormal(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  addElement(result, "vertex_format_add_normal", argc, 0, kVertexTypeFloat3, kVertexUsageNormal);
}

void F_VertexFormatAddColour(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  addElement(result, "vertex_format_add_colour", argc, 0, kVertexTypeColour, kVertexUsageColour);
}

void F_VertexFormatAddTextcoord(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  addElement(result, "vertex_format_add_textcoord", argc, 0, kVertexTypeFloat2, kVertexUsageTexCoord);
}

void F_VertexFormatAddCustom(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  Value_SetReal(&result, -1.0);
  if (argc != 2) return report("vertex_format_add_custom(): Illegal argument count");
  if (!isReal(args[0]) || !isReal(args[1])) return report("vertex_format_add_custom(): incorrect formats.");
  double type = args[0].value.real, usage = args[1].value.real;
  if (!(type >= 1 && type < 7)) return report("vertex_format_add_custom(): illegal types");
  if (!(usage >= 1 && usage < 15)) return report("vertex_format_add_custom(): illegal usage");
  addElement(result, "vertex_format_add_custom", argc, 2, static_cast<int32_t>(type), static_cast<int32_t>(usage));
}

void F_VertexFormatEnd(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  Value_SetReal(&result, -1.0);
  FormatState& s = state();
  if (argc != 0) return report("vertex_format_end(): Illegal argument count");
  if (!s.building) return report("vertex_format_end(): Can't end format, you haven't started one yet.");
  SVertexFormat* format = VertexFormat_Register(s.building.release());
  format->CreateDeclaration();
  Value_SetReal(&result, format->id);
}

constexpr SBuiltInEntry kVertexFormatTable[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
};

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type) {
  static constexpr int32_t kSizes[7] = {0, 4, 8, 12, 16, 4, 4};
  return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

int32_t SVertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
  int32_t offset = 0;
  for (const SVertexElement& e : elements) offset += VertexFormat_TypeSize(e.type);
  elements.push_back(SVertexElement{offset, type, usage, bit});
  mask |= bit;
  vertexSize = offset + VertexFormat_TypeSize(type);
  return vertexSize;
}

std::vector<GfxVertexElement> SVertexFormat::DeclarationElements() const {
  std::vector<GfxVertexElement> out;
  int32_t counters[15] = {};
  for (const SVertexElement& e : elements) {
    GfxVertexElement d;
    d.stream = 0;
    d.offset = static_cast<uint16_t>(e.offset);
    d.type = static_cast<uint8_t>(e.type >= 1 && e.type <= 6 ? e.type - 1 : GfxDeclType::Unused);
    d.method = 0;
    bool known = e.usage >= 1 && e.usage <= 14;
    d.usage = known ? kDeclUsage[e.usage] : 0;
    d.usageIndex = static_cast<uint8_t>(known ? counters[e.usage]++ : 0);
    out.push_back(d);
  }
  GfxVertexElement end;
  end.stream = kGfxDeclEnd;
  end.type = GfxDeclType::Unused;
  out.push_back(end);
  return out;
}

void SVertexFormat::CreateDeclaration() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (declaration && declarationDevice == d && d) d->ReleaseVertexDeclaration(declaration);
  declaration = 0;
  declarationDevice = d;
  if (!d) return;
  std::vector<GfxVertexElement> list = DeclarationElements();
  declaration = d->CreateVertexDeclaration(list.data());
}

SVertexFormat* VertexFormat_Find(int32_t id) {
  if (id < 0 || !(static_cast<uint32_t>(id) & kVertexFormatIdBit)) return nullptr;
  int32_t index = id & ~static_cast<int32_t>(kVertexFormatIdBit);
  FormatState& s = state();
  return index < static_cast<int32_t>(s.table.size()) ? s.table[static_cast<size_t>(index)].get() : nullptr;
}

SVertexFormat* VertexFormat_Register(SVertexFormat* format) {
  FormatState& s = state();
  format->id = static_cast<int32_t>(s.table.size() | kVertexFormatIdBit);
  s.table.emplace_back(format);
  return format;
}

int32_t VertexFormat_Count() { return static_cast<int32_t>(state().table.size()); }

void VertexFormat_ReleaseDeclarations() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  for (auto& f : state().table) {
    if (f->declaration && d && f->declarationDevice == d) d->ReleaseVertexDeclaration(f->declaration);
    f->declaration = 0;
    f->declarationDevice = nullptr;
  }
}

void VertexFormat_FreeAll() {
  VertexFormat_ReleaseDeclarations();
  FormatState& s = state();
  s.table.clear();
  s.building.reset();
  s.nextBit = 1;
}

uint32_t VertexFormat_Size(uint32_t id) {
  SVertexFormat* f = VertexFormat_Find(static_cast<int32_t>(id));
  return f ? static_cast<uint32_t>(f->vertexSize) : 0;
}

// A format whose declaration belongs to an earlier device gets a new one first.
void VertexFormat_Apply(uint32_t id) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  SVertexFormat* f = VertexFormat_Find(static_cast<int32_t>(id));
  if (!d) return;
  if (f && f->declarationDevice != d) f->CreateDeclaration();
  d->SetVertexDeclaration(f ? f->declaration : 0);
}

void InitVertexFormatFunctions() { Code_Function_RegisterTable(kVertexFormatTable); }
