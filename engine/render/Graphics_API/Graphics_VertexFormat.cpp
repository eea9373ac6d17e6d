// The vertex-format table, the format under construction and the declarations built from them.
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"

#include <memory>

#include "engine/render/Graphics_API/Graphics_Device.h"

namespace {

// A format's position in the table is the low part of its id, so entries may only be appended;
// removing or reordering one would make ids already given out name another format.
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

}  // namespace

// Types outside 1..6 count as 0 bytes, so an element of such a type does not move the elements
// after it.
int32_t VertexFormat_TypeSize(int32_t type) {
  static constexpr int32_t kSizes[7] = {0, 4, 8, 12, 16, 4, 4};
  return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

// The offset is the sum of the sizes of the elements already present. Position as three floats, a
// colour and two floats of texture coordinates land at 0, 12 and 16, and the returned size grows
// 12, 16, 24.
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
  // One counter per script usage numbers repeated elements: two texture-coordinate elements get
  // usage index 0 and 1.
  int32_t counters[15] = {};
  for (const SVertexElement& e : elements) {
    GfxVertexElement d;
    d.stream = 0;
    d.offset = static_cast<uint16_t>(e.offset);
    // Script types 1..6 become device types 0..5 by subtracting one.
    d.type = static_cast<uint8_t>(e.type >= 1 && e.type <= 6 ? e.type - 1 : GfxDeclType::Unused);
    d.method = 0;
    // The range check also guards the two 15-entry arrays indexed by usage below.
    bool known = e.usage >= 1 && e.usage <= 14;
    d.usage = known ? kDeclUsage[e.usage] : 0;
    d.usageIndex = static_cast<uint8_t>(known ? counters[e.usage]++ : 0);
    out.push_back(d);
  }
  // The device receives only a pointer to the list, so this last entry is what tells it where the
  // list stops.
  GfxVertexElement end;
  end.stream = kGfxDeclEnd;
  end.type = GfxDeclType::Unused;
  out.push_back(end);
  return out;
}

void SVertexFormat::CreateDeclaration() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  // A handle is given back only to the device that made it; one from an earlier device is simply
  // forgotten.
  if (declaration && declarationDevice == d && d) d->ReleaseVertexDeclaration(declaration);
  declaration = 0;
  // Recorded even if creation then fails, so VertexFormat_Apply does not try a refused declaration
  // again until the device changes.
  declarationDevice = d;
  if (!d) return;
  std::vector<GfxVertexElement> list = DeclarationElements();
  declaration = d->CreateVertexDeclaration(list.data());
}

SVertexFormat* VertexFormat_Find(int32_t id) {
  if (id < 0 || !(static_cast<uint32_t>(id) & kVertexFormatIdBit)) return nullptr;
  // Only bit 24 is cleared, so 0x1000002 gives index 2, while an id with higher bits set gives a
  // huge index that the size check turns into null.
  int32_t index = id & ~static_cast<int32_t>(kVertexFormatIdBit);
  FormatState& s = state();
  return index < static_cast<int32_t>(s.table.size()) ? s.table[static_cast<size_t>(index)].get() : nullptr;
}

SVertexFormat* VertexFormat_Register(SVertexFormat* format) {
  FormatState& s = state();
  // The id must be taken before the append, while the table size still equals the new format's
  // index; the first format gets 0x1000000.
  format->id = static_cast<int32_t>(s.table.size() | kVertexFormatIdBit);
  s.table.emplace_back(format);
  return format;
}

void VertexFormat_ReleaseDeclarations() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  for (auto& f : state().table) {
    if (f->declaration && d && f->declarationDevice == d) d->ReleaseVertexDeclaration(f->declaration);
    f->declaration = 0;
    f->declarationDevice = nullptr;
  }
}

void VertexFormat_FreeAll() {
  // Must come before the table is cleared, because destroying a format does not release its
  // declaration.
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
  // An unknown id, or a format whose declaration was refused, sets declaration 0.
  d->SetVertexDeclaration(f ? f->declaration : 0);
}

bool VertexFormat_IsBuilding() { return state().building != nullptr; }

void VertexFormat_BeginBuild() {
  FormatState& s = state();
  // Replaces, and so discards, a format that was begun but never ended.
  s.building = std::make_unique<SVertexFormat>();
  s.nextBit = 1;
}

bool VertexFormat_BuildHasRoom() {
  const FormatState& s = state();
  // Bits run from 1 to 1 << 31; the shift after the 32nd element leaves 0, so the bits run out
  // just as the element limit is reached.
  return s.building && s.building->elements.size() < static_cast<size_t>(kVertexFormatMaxElements) && s.nextBit != 0;
}

void VertexFormat_BuildAdd(int32_t type, int32_t usage) {
  FormatState& s = state();
  s.building->AddElement(type, usage, s.nextBit);
  s.nextBit <<= 1;
}

int32_t VertexFormat_EndBuild() {
  // Ownership passes from the builder to the table, which leaves nothing under construction, so
  // VertexFormat_IsBuilding is false from here on.
  SVertexFormat* format = VertexFormat_Register(state().building.release());
  format->CreateDeclaration();
  return format->id;
}
