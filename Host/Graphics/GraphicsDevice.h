// The graphics device: a small layer shaped like the fixed-function device the renderer was written
// for, implemented over OpenGL's compatibility profile (GraphicsDevice_GL.cpp), plus a memory-only
// device (GraphicsDevice_Common.cpp) and a recording wrapper for tests (GraphicsRecorder.h).
//
// Contract, in the device's own terms (everything here is a plain fact; the renderer gives meaning):
//
// Coordinates and rasterisation
// - Matrices are 16 floats row by row; points are row vectors (p' = p · M), so A · B applies A first.
//   The clip space is the renderer's: x and y in -1..1 with +y at the top of the target, z in 0..1.
// - Pixel centres are at integer coordinates, as the renderer expects: a vertex at screen position
//   (X, Y) (after the viewport transform, top-left origin, y down) lies exactly on the centre of pixel
//   (X, Y). OpenGL puts centres at +0.5, so when the device sends a projection it appends a shift of
//   +0.5 pixel in x and y of the current viewport (and turns 0..1 depth into OpenGL's -1..1). Callers
//   never see this shift: GetTransform returns what was set. A renderer that wants texels mapped 1:1
//   onto pixels shifts its own projection by -0.5 pixel (the half-pixel rule), which cancels it: a quad
//   from (0, 0) to (w, h) then covers exactly pixels 0..w-1 by 0..h-1.
// - A point (or a polygon's vertex in point fill mode) lights the one pixel whose centre is nearest; a
//   point on a pixel corner lights the pixel above and left of that corner, as a one-pixel square filled
//   by the top-left rule would. OpenGL breaks that tie the other way, so the device moves points 1/64
//   pixel up and left. Lines light what OpenGL's diamond-exit rule gives: a line between two pixel
//   corners lights the pixels it passes through after the first corner, up to the last (the renderer's
//   outlined rectangles add their corners as points).
// - Every render target, the back buffer included, stores its top row first: row 0 of ReadPixels,
//   of a texture's pixels and of texture coordinate v = 0 is the top of the picture. Triangle winding is
//   judged on screen with y down (CullMode Cw culls triangles that turn clockwise on screen).
// - The back buffer is the device's own target of the size given at creation or Reset; Present
//   stretches it over the window's client area.
//
// Colours and pixels
// - Vertex and clear colours are 0xAARRGGBB. Pixel blocks are 32-bit 0xAARRGGBB values (bytes blue,
//   green, red, alpha in memory), rows top to bottom, `pitch` pixels apart.
//
// States
// - Render, sampler and texture-stage states use the classic fixed-function numbering and values
//   (GfxRS, GfxSamp, GfxTss below); a state the device does not model is stored and ignored. Values
//   are 32-bit words; FogStart, FogEnd and FogDensity carry float bits.
// - Sampler states (filters and addressing) belong to the stage, not to the texture.
// - Stage 0 with no texture passes the vertex colour through; a stage whose colour operation is
//   Disable ends the stage chain.
//
// Resources
// - Textures, depth buffers and vertex buffers are small integer handles; 0 is "none". A handle stays
//   valid until released; Reset keeps every resource.
// - A render-target texture can be target 0..3 and be sampled once it is no longer a target. The
//   back buffer's colour and depth are the handles BackBuffer() and BackBufferDepth().
// - Vertex buffers live in CPU memory: Lock gives a pointer that stays valid until Unlock.
//
// Drawing
// - The vertex layout is an FVF word (GfxFvf bits), or, while the FVF is 0, the current vertex
//   declaration: a list of typed elements with a usage and a usage index (GfxVertexElement), ended by
//   an element of stream 0xFF. A declaration naming one usage and index twice is refused. Without a
//   shader the fixed-function pipe reads position 0, normal 0, colour 0 and texture sets 0..7.
// - Lights (8) and the material follow the fixed-function model: lights are given in world space and
//   lit with the view current at the draw; the vertex colour is the diffuse colour while ColorVertex is
//   on, the material gives the ambient term. A point or spot light lights nothing farther than its range.
// The FVF layout in detail: positions are 3 floats (or 4 with XyzRhw:
//   pre-transformed screen pixels), then a normal (3 floats), the diffuse colour (4 bytes, 0xAARRGGBB),
//   the specular colour, then texture coordinates (2 floats per set).
// - Shader programs (a vertex and a pixel program linked as one) replace the fixed-function pipe while
//   one is set. Each stage has its own constant register files that live on the device, not in a
//   program: 256 float registers and 16 integer registers of four components, and 16 booleans. A
//   value written stays until it is overwritten, whichever program is set; every draw with a program
//   feeds its uniforms from the registers its code names (GfxShaderConstant). The program's inputs are
//   matched to the vertex layout by usage and usage index; a missing input reads (0, 0, 0, 1). Its
//   samplers read the texture of the stage their register names, with that stage's sampler states.
// - Primitive types are 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip,
//   6 triangle fan; counts are primitive counts.
//
// The device never throws; failures return false, 0 or a null pointer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using GfxTexture = uint32_t;  // 0 = none
using GfxBuffer = uint32_t;   // 0 = none

// Render-state numbers.
namespace GfxRS {
constexpr uint32_t ZEnable = 7, FillMode = 8, ShadeMode = 9, ZWriteEnable = 14, AlphaTestEnable = 15,
                   LastPixel = 16, SrcBlend = 19, DestBlend = 20, CullMode = 22, ZFunc = 23, AlphaRef = 24,
                   AlphaFunc = 25, DitherEnable = 26, AlphaBlendEnable = 27, FogEnable = 28,
                   SpecularEnable = 29, FogColor = 34, FogTableMode = 35, FogStart = 36, FogEnd = 37,
                   FogDensity = 38, RangeFogEnable = 48, StencilEnable = 52, StencilFail = 53,
                   StencilZFail = 54, StencilPass = 55, StencilFunc = 56, StencilRef = 57, StencilMask = 58,
                   StencilWriteMask = 59, TextureFactor = 60, Lighting = 137, Ambient = 139,
                   FogVertexMode = 140, ColorVertex = 141, ColorWriteEnable = 168, BlendOp = 171,
                   SeparateAlphaBlendEnable = 206, SrcBlendAlpha = 207, DestBlendAlpha = 208,
                   BlendOpAlpha = 209;
constexpr uint32_t Count = 210;  // numbers 0..209
}  // namespace GfxRS

// Values of the render states.
namespace GfxBlend {  // SrcBlend, DestBlend
constexpr uint32_t Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
                   DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
                   BothSrcAlpha = 12, BothInvSrcAlpha = 13;
}
namespace GfxCmp {  // ZFunc, AlphaFunc, StencilFunc
constexpr uint32_t Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7,
                   Always = 8;
}
namespace GfxCull { constexpr uint32_t None = 1, Cw = 2, Ccw = 3; }
namespace GfxFill { constexpr uint32_t Point = 1, Wireframe = 2, Solid = 3; }
namespace GfxShade { constexpr uint32_t Flat = 1, Gouraud = 2; }
namespace GfxFog { constexpr uint32_t None = 0, Exp = 1, Exp2 = 2, Linear = 3; }
namespace GfxStencilOp {
constexpr uint32_t Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8;
}
namespace GfxBlendOp { constexpr uint32_t Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5; }

// Sampler-state numbers and values.
namespace GfxSamp {
constexpr uint32_t AddressU = 1, AddressV = 2, AddressW = 3, MagFilter = 5, MinFilter = 6, MipFilter = 7;
constexpr uint32_t Count = 14;
constexpr uint32_t FilterNone = 0, FilterPoint = 1, FilterLinear = 2;
constexpr uint32_t Wrap = 1, Mirror = 2, Clamp = 3, Border = 4;
}  // namespace GfxSamp

// Texture-stage-state numbers and values.
namespace GfxTss {
constexpr uint32_t ColorOp = 1, ColorArg1 = 2, ColorArg2 = 3, AlphaOp = 4, AlphaArg1 = 5, AlphaArg2 = 6;
constexpr uint32_t Count = 33;
// operations
constexpr uint32_t Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2x = 5, Modulate4x = 6,
                   Add = 7;
// arguments
constexpr uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3;
}  // namespace GfxTss

// Flexible vertex format bits.
namespace GfxFvf {
constexpr uint32_t Xyz = 0x002, XyzRhw = 0x004, Normal = 0x010, Diffuse = 0x040, Specular = 0x080,
                   Tex1 = 0x100, TexCountMask = 0xF00;
}

enum class GfxTransform { View = 0, Projection = 1, World = 2 };
enum class GfxFormat { A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, A4R4G4B4 = 26, A8 = 28, D24S8 = 75, D16 = 80 };
namespace GfxUsage { constexpr uint32_t RenderTarget = 1, DepthStencil = 2; }
namespace GfxClear { constexpr uint32_t Target = 1, ZBuffer = 2, Stencil = 4; }
namespace GfxLock { constexpr uint32_t ReadOnly = 0x10, Discard = 0x2000, NoOverwrite = 0x1000; }
enum class GfxCooperative { Ok, Lost, NotReset };

// One element of a vertex declaration (the classic 8-byte layout).
struct GfxVertexElement {
  uint16_t stream = 0, offset = 0;
  uint8_t type = 0, method = 0, usage = 0, usageIndex = 0;
};
static_assert(sizeof(GfxVertexElement) == 8);
namespace GfxDeclType {
constexpr uint8_t Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Unused = 17;
}
namespace GfxDeclUsage {
constexpr uint8_t Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5,
                  Tangent = 6, Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10, Fog = 11, Depth = 12,
                  Sample = 13;
}
constexpr uint16_t kGfxDeclEnd = 0xFF;  // the stream of the end marker
using GfxDeclaration = uint32_t;        // 0 = none

namespace GfxLightType { constexpr uint32_t Point = 1, Spot = 2, Directional = 3; }
struct GfxColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};
struct GfxLight {
  uint32_t type = GfxLightType::Directional;
  GfxColourValue diffuse, specular, ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};
struct GfxMaterial {
  GfxColourValue diffuse, ambient, specular, emissive;
  float power = 0;
};
constexpr uint32_t kGfxLights = 8;

// Shaders: what a compiled program offers the device.
enum class GfxShaderStage : uint32_t { Vertex = 0, Pixel = 1 };
namespace GfxRegisterSet { constexpr uint32_t Bool = 0, Int4 = 1, Float4 = 2, Sampler = 3; }
constexpr uint32_t kGfxFloatRegisters = 256, kGfxIntRegisters = 16, kGfxBoolRegisters = 16, kGfxSamplers = 16;

// One constant of a program: where its value lives in the register files and how it is described.
// class: 0 scalar, 1 vector, 2 matrix given by rows, 3 matrix given by columns, 4 object; type: 1 bool,
// 2 int, 3 float, 12 two-dimensional sampler. A matrix takes one register per column (or per row when
// declared row-major), an array one register group per element.
struct GfxShaderConstant {
  std::string name;        // as declared
  std::string glslName;    // the uniform in the program text
  uint32_t registerSet = GfxRegisterSet::Float4;
  uint32_t registerIndex = 0, registerCount = 0;
  uint32_t cls = 0, type = 0, rows = 1, columns = 1, elements = 1, bytes = 0;
  uint32_t components = 4;  // components read from each register
  bool matrix = false;      // a matrix; its registers are the rows of the program's own matrix
  bool transposed = false;  // when set, the registers are the columns of the program's own matrix
  bool unsignedInt = false; // integer registers feed an unsigned uniform
};

// An input of a vertex program or an output of a pixel program: a variable and what it binds to
// (a vertex usage and index, or a colour target in usageIndex).
struct GfxShaderVarying {
  std::string glslName;
  uint8_t usage = 0, usageIndex = 0;
};

// One stage of a compiled program, ready for the device.
struct GfxShaderCode {
  GfxShaderStage stage = GfxShaderStage::Vertex;
  std::string text;  // the program text of the device's own shading language
  std::vector<GfxShaderConstant> constants;
  std::vector<GfxShaderVarying> varyings;
};
using GfxProgram = uint32_t;  // 0 = none (the fixed-function pipe)

struct GfxRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct GfxViewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct GfxPresentParams {
  int32_t width = 0, height = 0;   // back-buffer size
  bool windowed = true;
  bool vsync = false;
  int32_t multisample = 0;         // 0, or 2, 4, 8, 16 samples
  GfxFormat depthFormat = GfxFormat::D24S8;
  bool softwareVertexProcessing = false;
};

struct GfxCaps {
  int32_t maxTextureWidth = 4096, maxTextureHeight = 4096;
  int32_t simultaneousRenderTargets = 1;
  uint32_t vertexShaderVersion = 0;  // low 16 bits: major << 8 | minor
  uint32_t pixelShaderVersion = 0;
  bool fogTable = true;               // table (per-pixel) fog
  bool fogVertex = true;              // vertex fog
  uint32_t multisampleSupport = 0;    // bit n set: n samples are supported (n = 2, 4, 8, 16)
  std::string description;            // the adapter's description text
  int32_t desktopWidth = 0, desktopHeight = 0, desktopBits = 32, desktopRefresh = 60;
};

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;

  // Frame.
  virtual GfxCooperative TestCooperativeLevel() = 0;
  virtual bool Reset(const GfxPresentParams& params) = 0;  // new back-buffer size and mode
  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;
  virtual bool Present() = 0;
  // Clears the viewport's rectangle of the current targets; write masks do not apply.
  virtual bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  virtual const GfxCaps& Caps() const = 0;
  virtual GfxPresentParams Params() const = 0;

  // States.
  virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(uint32_t state) const = 0;
  virtual void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual void SetTransform(GfxTransform which, const float m[16]) = 0;
  virtual void GetTransform(GfxTransform which, float m[16]) const = 0;
  virtual void SetViewport(const GfxViewport& viewport) = 0;
  virtual GfxViewport GetViewport() const = 0;

  // Textures, render targets and depth buffers.
  virtual GfxTexture CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) = 0;
  virtual void ReleaseTexture(GfxTexture texture) = 0;
  virtual bool TextureSize(GfxTexture texture, int32_t* width, int32_t* height) const = 0;
  // Replaces a rectangle of the texture's pixels.
  virtual bool UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                             const uint32_t* pixels, int32_t pitch) = 0;
  // A pointer to the rectangle's pixels (rows `*pitch` pixels apart), valid until UnlockTexture, which
  // writes them back unless the lock was ReadOnly. One lock per texture at a time.
  virtual uint32_t* LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) = 0;
  virtual void UnlockTexture(GfxTexture texture) = 0;
  // Reads a rectangle of a texture (or of the back buffer) into pixels, rows `pitch` pixels apart.
  virtual bool ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t* pixels, int32_t pitch) = 0;
  // Copies a rectangle between textures or the back buffer, stretching when the sizes differ.
  virtual bool StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                           bool linear) = 0;
  virtual void SetTexture(uint32_t stage, GfxTexture texture) = 0;
  virtual GfxTexture GetTexture(uint32_t stage) const = 0;
  // Target index 0..3; 0 (none) is refused for index 0. Targets 1..3 take 0 to unset them.
  virtual bool SetRenderTarget(uint32_t index, GfxTexture texture) = 0;
  virtual GfxTexture GetRenderTarget(uint32_t index) const = 0;
  virtual bool SetDepthStencil(GfxTexture depth) = 0;  // 0: no depth buffer
  virtual GfxTexture GetDepthStencil() const = 0;
  virtual GfxTexture BackBuffer() const = 0;
  virtual GfxTexture BackBufferDepth() const = 0;
  // Reads a rectangle of render target 0; false when it is not inside the target.
  virtual bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) = 0;

  // Vertex buffers and drawing.
  virtual GfxBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) = 0;
  virtual void ReleaseVertexBuffer(GfxBuffer buffer) = 0;
  virtual void* LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t flags) = 0;
  virtual void UnlockVertexBuffer(GfxBuffer buffer) = 0;
  virtual void SetFVF(uint32_t fvf) = 0;
  virtual void SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) = 0;
  virtual bool DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  // Draws from caller memory with the current FVF.
  virtual bool DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;

  // Vertex declarations: elements up to the end marker; 0 when refused.
  virtual GfxDeclaration CreateVertexDeclaration(const GfxVertexElement* elements) = 0;
  virtual void ReleaseVertexDeclaration(GfxDeclaration declaration) = 0;
  virtual void SetVertexDeclaration(GfxDeclaration declaration) = 0;

  // Lights 0..7 and the material; false for another index.
  virtual bool SetLight(uint32_t index, const GfxLight& light) = 0;
  virtual bool GetLight(uint32_t index, GfxLight* light) const = 0;
  virtual bool LightEnable(uint32_t index, bool on) = 0;
  virtual bool GetLightEnable(uint32_t index) const = 0;
  virtual void SetMaterial(const GfxMaterial& material) = 0;
  virtual GfxMaterial GetMaterial() const = 0;

  // Shader programs: 0 when the device refuses the pair, with the reason in log.
  virtual GfxProgram CreateProgram(const GfxShaderCode& vertex, const GfxShaderCode& pixel, std::string* log) = 0;
  virtual void ReleaseProgram(GfxProgram program) = 0;
  virtual void SetProgram(GfxProgram program) = 0;
  virtual GfxProgram GetProgram() const = 0;
  // Writes whole registers of a stage (four values each; one value each for booleans); false when they
  // do not fit in the register file, and nothing is written then.
  virtual bool SetShaderConstantF(GfxShaderStage stage, uint32_t start, const float* values, uint32_t count) = 0;
  virtual bool SetShaderConstantI(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) = 0;
  virtual bool SetShaderConstantB(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) = 0;
  // Reads one register back (four values; a boolean in values[0]); false outside the file.
  virtual bool GetShaderConstantF(GfxShaderStage stage, uint32_t index, float values[4]) const = 0;
  virtual bool GetShaderConstantI(GfxShaderStage stage, uint32_t index, int32_t values[4]) const = 0;
  virtual bool GetShaderConstantB(GfxShaderStage stage, uint32_t index, int32_t* value) const = 0;
};

// Vertices needed for a primitive count of a type (0 for an unknown type).
uint32_t Gfx_VertexCount(uint32_t type, uint32_t primitiveCount);
// Bytes of one declaration element type (0 for an unknown type).
uint32_t Gfx_DeclTypeSize(uint8_t type);
// Whether a vertex of a run (its position the first three floats of each stride bytes) lies outside the
// clip volume of the row-vector matrix clip (-w <= x, y, z <= w), a coordinate that is not a finite
// number counting as outside.
bool Gfx_RunReachesOutside(const float clip[16], const uint8_t* vertices, uint32_t count, uint32_t stride);

// The OpenGL device on the main window (Host/Window must have made it); null when no context can be made.
// With rasterise off, draws and clears set every state as usual but write no pixel: for headless runs
// that never look at the picture, where the software rasteriser's work is most of a frame's time.
GraphicsDevice* GraphicsDevice_CreateGL(const GfxPresentParams& params, bool rasterise = true);
// A device that keeps everything in memory and draws nothing (ReadPixels gives what Clear left).
GraphicsDevice* GraphicsDevice_CreateMemory(const GfxPresentParams& params, const GfxCaps& caps);
