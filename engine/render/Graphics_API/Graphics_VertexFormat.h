// Script vertex formats: an ordered list of typed elements (position, colour, normal, texture
// coordinates or custom data), each with a type and a usage, turned into a device vertex declaration
// and known by an id (its table index with bit 24 set). Formats are never removed before shut-down, so
// ids stay valid for the whole run. The batch and the shaders accept an id wherever a vertex size goes.
#pragma once
#include <cstdint>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"

inline constexpr uint32_t kVertexFormatIdBit = 0x1000000;
inline constexpr int32_t kVertexFormatMaxElements = 32;

// Element types 1..6 (one to four floats, ARGB colour, four bytes) and usages 1..14 as scripts number them.
inline constexpr int32_t kVertexTypeFloat1 = 1, kVertexTypeFloat2 = 2, kVertexTypeFloat3 = 3,
                         kVertexTypeFloat4 = 4, kVertexTypeColour = 5, kVertexTypeUByte4 = 6;
inline constexpr int32_t kVertexUsagePosition = 1, kVertexUsageColour = 2, kVertexUsageNormal = 3,
                         kVertexUsageTexCoord = 4;

// Bytes of an element type; 0 outside 1..6.
int32_t VertexFormat_TypeSize(int32_t type);

struct SVertexElement {
  int32_t offset;  // bytes from the start of the vertex
  int32_t type;    // 1..6
  int32_t usage;   // 1..14
  uint32_t bit;    // the element's single bit within its format
};

struct SVertexFormat {
  int32_t id = 0;
  std::vector<SVertexElement> elements;
  GfxDeclaration declaration = 0;  // 0 when the device refused it (or before vertex_format_end)
  GraphicsDevice* declarationDevice = nullptr;
  uint32_t mask = 0;  // OR of the element bits
  int32_t vertexSize = 0;

  // Appends an element at the running offset; gives the new vertex size.
  int32_t AddElement(int32_t type, int32_t usage, uint32_t bit);
  // Builds the device declaration from the elements (stream 0, one usage index counter per usage).
  void CreateDeclaration();
  // The declaration's elements with the end marker, as the device gets them.
  std::vector<GfxVertexElement> DeclarationElements() const;
};

// Null unless bit 24 is set, the id is not negative and the index is inside the table.
SVertexFormat* VertexFormat_Find(int32_t id);
// Takes ownership; appends the format and gives it its id.
SVertexFormat* VertexFormat_Register(SVertexFormat* format);
// Releases every declaration (the device goes); they are made again when a format is next drawn.
void VertexFormat_ReleaseDeclarations();
// Frees every format and the one under construction (shut-down, tests).
void VertexFormat_FreeAll();

// The format under construction, one at a time: begun, given elements each with the next bit (1, 2, 4,
// ...), then registered. BuildAdd and EndBuild need one under construction; BuildAdd needs room too.
bool VertexFormat_IsBuilding();
void VertexFormat_BeginBuild();
// False when nothing is under construction or it has its most elements or bits.
bool VertexFormat_BuildHasRoom();
void VertexFormat_BuildAdd(int32_t type, int32_t usage);
// Registers the format, builds its declaration and gives its id.
int32_t VertexFormat_EndBuild();
// The stride of a vertex-format id (bit 24 set); 0 for an unknown id.
uint32_t VertexFormat_Size(uint32_t id);
// Makes the declaration of a vertex-format id current on the device.
void VertexFormat_Apply(uint32_t id);
