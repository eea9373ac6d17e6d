// Three-dimensional models: script-built lists of drawing commands (primitive begin and end, vertices
// of the eight d3d_vertex* forms and the six shapes), saved to and loaded from a small text form, and
// drawn through a graphics recorder per texture value: the first draw with a texture replays the
// commands once into plain triangle, line and point lists that live in static device buffers, later
// draws cost at most three draw calls. Model ids given to these operations are checked; a bad id does
// nothing (load and save give false).
//
// The text form: "100", the item count, then one line per item: the kind as "%d" and ten values each
// as " %10.4f". Lines end in CR LF when written; CR, LF or CR LF are read, empty lines skipped. A loaded
// file is outside input: a count outside 0..kModelMaxItems, an item line that does not start with a
// kind in 0..15 or holds a value that is not finite refuses the file (the model stays empty); lines past
// the count are ignored and missing numbers read 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Drawing/Graphics_3D.h"

inline constexpr int32_t kModelMaxItems = 1000000;

union S3DModelSlot {
  float f;
  int32_t i;
};

struct S3DModelItem {
  int32_t kind;
  S3DModelSlot values[10];  // values 1 to 10
};
static_assert(sizeof(S3DModelItem) == 44);

// Whether value n (1..10) of a kind holds an integer (colours, the closed flag, steps).
bool GR_Model_IsIntegerSlot(int32_t kind, int32_t n);

// The geometry of one model drawn with one texture: three lists and their device buffers.
class GraphicsRecorder3D final : public C3DPrimitiveSink {
 public:
  struct List {
    std::vector<SVertexLit> vertices;
    uint32_t buffer = 0;  // the device buffer, 0 until the first draw
  };

  GraphicsRecorder3D(uint32_t defaultColour, STextureRef texture);
  ~GraphicsRecorder3D() override;
  GraphicsRecorder3D(const GraphicsRecorder3D&) = delete;
  GraphicsRecorder3D& operator=(const GraphicsRecorder3D&) = delete;

  void AddPrimitive(int32_t kind, int32_t count, const SVertexLit* vertices) override;
  // Recolours the vertices that carry the old default colour; the buffers are made again.
  void SetDefaultColour(uint32_t colour);
  void Draw(float x, float y, float z);
  void ReleaseBuffers();

  uint32_t defaultColour;
  STextureRef texture;
  List triangles, lines, points;
};

class C3DModel {
 public:
  void AddItem(int32_t kind, const S3DModelSlot (&values)[10]);
  void Clear();
  bool Load(const char* path);
  // The text form held in memory (the model is cleared first).
  bool LoadFromMemory(const char* data, size_t length);
  bool SaveToFile(const char* path) const;
  void Draw(float x, float y, float z, STextureRef texture);

  std::vector<S3DModelItem> items;
  std::list<std::unique_ptr<GraphicsRecorder3D>> recorders;

 private:
  void replay(STextureRef texture, bool* followsDrawColour) const;
};

int32_t GR_Model_Create();
void GR_Model_Destroy(int32_t id);
void GR_Model_Clear(int32_t id);
bool GR_Model_Load(int32_t id, const char* path);
bool GR_Model_Save(int32_t id, const char* path);
void GR_Model_Draw(int32_t id, float x, float y, float z, STextureRef texture);
// The live model of an id, or null.
C3DModel* GR_Model_Get(int32_t id);
// Appends a command of kind 0..15 with its ten values.
void GR_Model_AddItem(int32_t id, int32_t kind, const S3DModelSlot (&values)[10]);
// Releases every recorder's device buffers (the device goes); they are made again at the next draw.
void GR_Model_ReleaseBuffers();
// Destroys every model (shut-down, tests).
void GR_Model_FreeAll();
