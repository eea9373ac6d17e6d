// The room's record in saved games: settings, the 8 backgrounds, the 8 views, the tiles and the
// active and inactive instances, as typed buffer values passed through the buffer's scratch value.
#include <cmath>
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/code/Code_Error.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The fewest bytes a saved tile and a saved instance take: a count beyond what the rest of the buffer
// could hold is damage, never a reason to loop or allocate.
constexpr int64_t kTileBytes = 14 * 4;
// At 50 four-byte values an instance needs at least 200 bytes, so a buffer with 1000 bytes left
// can hold no more than 5 of them.
constexpr int64_t kInstanceBytes = 50 * 4;

// Each number passes through the buffer's single scratch value: Number stores it there as a real
// and tells the buffer which type to write. Every call overwrites the scratch value, so nothing
// may be kept in it between calls.
class Writer {
 public:
  explicit Writer(IBuffer* buffer) : m_buffer(buffer) {}
  void Number(int32_t type, double x) {
    m_buffer->scratch.value.bits = 0;
    m_buffer->scratch.value.real = x;
    m_buffer->scratch.kind = KIND_REAL;
    m_buffer->Write(type, &m_buffer->scratch.value);
  }
  void S32(double x) { Number(BUFFER_S32, x); }
  void F32(double x) { Number(BUFFER_F32, x); }
  // A double represents every unsigned 32-bit value exactly, so the detour through a real loses
  // nothing.
  void U32(uint32_t x) { Number(BUFFER_U32, static_cast<double>(x)); }
  // A flag takes a full four bytes, as 1 or 0, and counts as such in the record sizes.
  void Bool(bool b) { S32(b ? 1.0 : 0.0); }
  void Text(const char* text) { m_buffer->WriteString(text); }

 private:
  IBuffer* m_buffer;
};

// Failure is sticky: after the first read that does not fit, each further read returns 0 or null
// without touching the buffer. Load can therefore read long runs of fields unchecked and test Ok
// only around its loops and at the end.
class Reader {
 public:
  explicit Reader(IBuffer* buffer) : m_buffer(buffer) {}
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }
  double Number(int32_t type) {
    // The whole value must fit before it is read: with a size of 98 and a position of 96, a
    // four-byte read is refused because 100 is past the end.
    if (!m_ok || m_buffer->position + Buffer_DataTypeSize(type) > m_buffer->size) {
      m_ok = false;
      return 0.0;
    }
    m_buffer->scratch.value.bits = 0;
    m_buffer->scratch.kind = KIND_REAL;
    m_buffer->Read(type, &m_buffer->scratch);
    return m_buffer->scratch.value.real;
  }
  int32_t S32() { return Convert_RealToInt32(Number(BUFFER_S32)); }
  float F32() { return static_cast<float>(Number(BUFFER_F32)); }
  // The value goes through 64 bits because the upper half of the unsigned range, such as
  // 4294967295, does not fit a signed 32-bit integer.
  uint32_t U32() { return static_cast<uint32_t>(Convert_RealToInt64(Number(BUFFER_U32))); }
  bool Bool() { return Number(BUFFER_S32) != 0.0; }
  // A new tracked text, or null.
  char* Text() {
    if (!m_ok || m_buffer->position >= m_buffer->size) {
      m_ok = false;
      return nullptr;
    }
    return m_buffer->ReadString();
  }
  // A count of records of at least minBytes each that the rest of the buffer can hold; 0 and a
  // failure otherwise.
  int32_t Count(int64_t minBytes) {
    // The count itself is consumed first, so the bytes left below are those available to the
    // records alone.
    int32_t n = S32();
    int64_t left = static_cast<int64_t>(m_buffer->size) - m_buffer->position;
    // The product is taken in 64 bits so that a huge count cannot wrap round and pass. With 100
    // bytes left and records of 56, a count of 1 passes and a count of 2 fails, as 112 is more
    // than 100.
    if (!m_ok || n < 0 || static_cast<int64_t>(n) * minBytes > left) {
      m_ok = false;
      return 0;
    }
    return n;
  }

 private:
  IBuffer* m_buffer;
  bool m_ok = true;
};

// The fields carry no tags, so their order and types are the format. Any change here needs the
// same change in readBackground, or every later value in the save shifts.
void writeBackground(Writer& w, const SRoomBackground& bg) {
  w.Bool(bg.visible);
  w.Bool(bg.foreground);
  w.S32(bg.index);
  w.F32(bg.x);
  w.F32(bg.y);
  w.Bool(bg.tileHorizontally);
  w.Bool(bg.tileVertically);
  w.F32(bg.hspeed);
  w.F32(bg.vspeed);
  w.F32(bg.xscale);
  w.F32(bg.yscale);
  w.S32(bg.blend);
  w.F32(bg.alpha);
}

void readBackground(Reader& r, SRoomBackground* bg) {
  bg->visible = r.Bool();
  bg->foreground = r.Bool();
  bg->index = r.S32();
  bg->x = r.F32();
  bg->y = r.F32();
  bg->tileHorizontally = r.Bool();
  bg->tileVertically = r.Bool();
  bg->hspeed = r.F32();
  bg->vspeed = r.F32();
  bg->xscale = r.F32();
  bg->yscale = r.F32();
  bg->blend = r.S32();
  bg->alpha = r.F32();
}

void writeView(Writer& w, const SRoomView& v) {
  w.Bool(v.visible);
  for (int32_t value : {v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth, v.portHeight}) w.S32(value);
  w.F32(v.angle);
  for (int32_t value : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surface}) w.S32(value);
}

void readView(Reader& r, SRoomView* v) {
  v->visible = r.Bool();
  // The pointers must stand in the same order as the values in writeView, since position alone
  // decides which field a number lands in.
  for (int32_t* field : {&v->x, &v->y, &v->width, &v->height, &v->portX, &v->portY, &v->portWidth, &v->portHeight})
    *field = r.S32();
  v->angle = r.F32();
  for (int32_t* field : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surface}) *field = r.S32();
}

void writeTile(Writer& w, const STile& t) {
  w.F32(t.x);
  w.F32(t.y);
  for (int32_t value : {t.background, t.left, t.top, t.width, t.height}) w.S32(value);
  w.F32(t.depth);
  w.S32(t.id);
  w.F32(t.xscale);
  w.F32(t.yscale);
  w.S32(t.blend);
  w.F32(t.alpha);
  w.Bool(t.visible);
}

// Takes exactly 14 four-byte values, 56 bytes, the size Load hands to Count as kTileBytes. A field
// added here and in writeTile has to be added to that constant too.
void readTile(Reader& r, STile* t) {
  t->x = r.F32();
  t->y = r.F32();
  for (int32_t* field : {&t->background, &t->left, &t->top, &t->width, &t->height}) *field = r.S32();
  t->depth = r.F32();
  t->id = r.S32();
  t->xscale = r.F32();
  t->yscale = r.F32();
  t->blend = r.S32();
  t->alpha = r.F32();
  t->visible = r.Bool();
}

// The slot owns its text, so the old one is freed before the new one is taken over. A failed read
// passes null, which leaves the slot empty.
void replaceText(char*& slot, char* text) {
  MEM_FREE(slot);
  slot = text;
}

}  // namespace

// The sequence of writes is the layout that Load follows step by step. Lists are preceded by their
// count, as nothing marks where a list ends.
void CRoom::Save(IBuffer* buffer) {
  if (!buffer) return;
  // Checked ahead of the first write, so the error is raised while the record is still unwritten.
  if (usesPhysics) Error_Show("ERROR: game_save unavailable for rooms using physics", true);
  Writer w(buffer);
  w.Text(room_caption);
  w.S32(room_width);
  w.S32(room_height);
  w.S32(room_speed);
  w.Bool(room_persistent);
  w.U32(static_cast<uint32_t>(background_colour));
  w.Bool(background_showcolour);
  w.Text(creationCodeText);
  for (const SRoomBackground& bg : backgrounds) writeBackground(w, bg);
  w.Bool(view_enabled);
  for (const SRoomView& v : views) writeView(w, v);
  w.S32(tileCount);
  for (int32_t i = 0; i < tileCount; ++i) writeTile(w, tiles[i]);
  // This number must equal the length of the list written after it, because Load reads just that
  // many instances before it expects the inactive count.
  w.S32(activeCount);
  for (CInstance* instance = activeFirst; instance; instance = instance->next) instance->Serialise(buffer);
  w.S32(inactiveCount);
  for (CInstance* instance = inactiveFirst; instance; instance = instance->next) instance->Serialise(buffer);
}

// Tiles and instances are added to what the room already holds, and settings are replaced as they
// are read. A false result can therefore leave the room partly changed.
bool CRoom::Load(IBuffer* buffer, bool registerInstances) {
  if (!buffer) return false;
  Reader r(buffer);
  replaceText(room_caption, r.Text());
  room_width = r.S32();
  room_height = r.S32();
  room_speed = r.S32();
  room_persistent = r.Bool();
  background_colour = static_cast<int32_t>(r.U32());
  background_showcolour = r.Bool();
  replaceText(creationCodeText, r.Text());
  for (SRoomBackground& bg : backgrounds) readBackground(r, &bg);
  view_enabled = r.Bool();
  for (SRoomView& v : views) readView(r, &v);

  int32_t tileTotal = r.Count(kTileBytes);
  for (int32_t i = 0; i < tileTotal && r.Ok(); ++i) {
    STile tile{};
    readTile(r, &tile);
    // AddTile stamps a fresh id on the tile, so the saved id is put back afterwards and the id
    // counter is returned to its earlier value. Loading thus uses up no ids.
    int32_t lastTileId = Room_GetLastTileId();
    int32_t index = AddTile(tile);
    tiles[index].id = tile.id;
    Room_SetLastTileId(lastTileId);
  }

  // The first pass reads the active list and the second the inactive one, in the order Save wrote
  // them. A bad count comes back as 0 and ends the loop.
  for (int pass = 0; pass < 2 && r.Ok(); ++pass) {
    bool active = pass == 0;
    int32_t count = r.Count(kInstanceBytes);
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
      auto* instance = new CInstance(0.0f, 0.0f, 0, 0, false);
      // Deserialise works on the buffer directly and moves the same position the reader uses. It
      // has to run before the instance is listed, since the depth list places an instance by its
      // depth.
      instance->Deserialise(buffer, registerInstances);
      if (active) {
        AddToDepthList(instance);
      } else {
        AddToInactiveList(instance);
      }
      if (registerInstances) Instance_AddToHash(instance);
    }
  }
  return r.Ok();
}
