// The virtual-key table and its saved-game record.
#include "engine/input/IO_VirtualKeys.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/Base/Convert.h"
#include "engine/core/Buffer/Buffer.h"

namespace {

SVirtualKey gKeys[IO_VIRTUAL_KEY_MAX];
int32_t gCount = 0;

// The bytes of one saved record: two s16 and ten s32.
constexpr int64_t kRecordBytes = 2 * 2 + 10 * 4;

// Typed reads that fail, rather than give the past-the-end value, when the value is not all there.
class RecordReader {
 public:
  explicit RecordReader(IBuffer* buffer) : m_buffer(buffer) {}
  bool Ok() const { return m_ok; }
  int32_t Read(int32_t type) {
    int32_t n = Buffer_DataTypeSize(type);
    if (!m_ok || (!wraps() && alignedPosition() + n > m_buffer->size)) {
      m_ok = false;
      return 0;
    }
    m_buffer->Read(type, &m_buffer->scratch);
    return Convert_RealToInt32(m_buffer->scratch.value.real);
  }
  // The bytes left after the position; a wrap buffer holds its whole size.
  int64_t Remaining() const { return wraps() ? m_buffer->size : m_buffer->size - alignedPosition(); }

 private:
  bool wraps() const { return m_buffer->kind == BUFFER_WRAP && m_buffer->size > 0; }
  int64_t alignedPosition() const {
    int64_t a = m_buffer->alignment;
    int64_t p = m_buffer->position > 0 ? m_buffer->position : 0;
    return (p + a - 1) / a * a;
  }
  IBuffer* m_buffer;
  bool m_ok = true;
};

void writeS(IBuffer* buffer, int32_t type, int32_t value) {
  Value_SetReal(&buffer->scratch, value);
  buffer->Write(type, &buffer->scratch.value);
}

}  // namespace

void IO_MakeVirtualKeys() {
  if (gCount == IO_VIRTUAL_KEY_MAX) return;
  std::memset(gKeys, 0, sizeof gKeys);
  for (int32_t i = 0; i < IO_VIRTUAL_KEY_MAX; ++i) gKeys[i].index = static_cast<int16_t>(i);
  gCount = IO_VIRTUAL_KEY_MAX;
}

int32_t IO_VirtualKeyCount() { return gCount; }

SVirtualKey* IO_GetVirtualKey(int32_t index) { return index >= 0 && index < gCount ? &gKeys[index] : nullptr; }

void IO_FreeVirtualKeys() {
  std::memset(gKeys, 0, sizeof gKeys);
  gCount = 0;
}

void IO_SaveVirtualKeys(IBuffer* buffer) {
  if (!buffer) return;
  writeS(buffer, BUFFER_S32, IO_VIRTUAL_KEY_MARKER);
  writeS(buffer, BUFFER_S32, gCount);
  for (int32_t i = 0; i < gCount; ++i) {
    const SVirtualKey& k = gKeys[i];
    writeS(buffer, BUFFER_S16, k.flags);
    writeS(buffer, BUFFER_S16, k.index);
    for (int32_t v : {k.x, k.y, k.right, k.bottom, k.width, k.height, k.u, k.v, k.keyCode, k.button})
      writeS(buffer, BUFFER_S32, v);
  }
}

bool IO_LoadVirtualKeys(IBuffer* buffer) {
  if (!buffer) return false;
  RecordReader r(buffer);
  if (r.Read(BUFFER_S32) != IO_VIRTUAL_KEY_MARKER || !r.Ok()) return false;
  int32_t count = r.Read(BUFFER_S32);
  // A count above the table's size is refused: such a save was not written by this program.
  if (!r.Ok() || count < 0 || count > IO_VIRTUAL_KEY_MAX || count * kRecordBytes > r.Remaining()) return false;
  // Read whole into a scratch table, so a damaged record changes nothing.
  SVirtualKey loaded[IO_VIRTUAL_KEY_MAX] = {};
  for (int32_t i = 0; i < count && r.Ok(); ++i) {
    SVirtualKey k{};
    k.flags = static_cast<int16_t>(r.Read(BUFFER_S16));
    r.Read(BUFFER_S16);
    for (int32_t* field : {&k.x, &k.y, &k.right, &k.bottom, &k.width, &k.height, &k.u, &k.v, &k.keyCode, &k.button})
      *field = r.Read(BUFFER_S32);
    loaded[i] = k;
  }
  if (!r.Ok()) return false;
  IO_MakeVirtualKeys();
  for (int32_t i = 0; i < IO_VIRTUAL_KEY_MAX; ++i) {
    loaded[i].index = static_cast<int16_t>(i);
    // Records the save did not hold are free.
    gKeys[i] = loaded[i];
  }
  return true;
}
