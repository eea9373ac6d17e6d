// The virtual keys as an input source: the keys of "options.ini", the per-step hit test of the touch list
// and freeing and finding records.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Constant.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/System/Platform.h"

namespace {

struct TouchInput {
  SIOTouch touches[IO_TOUCH_MAX];
  uint32_t lastMask = 0;    // the keys touched in the previous step
  std::string texture;      // the options file's TEXTURE text, kept and unused
  bool hasTexture = false;
};

TouchInput gTouch;

// The low 8 bits of a named constant's value, 0 when there is no such constant.
int32_t constantLowByte(const char* name) {
  const SValue* v = Code_Constant_FindNoCase(name);
  return v ? (Convert_RealToInt32(Value_RealOrZero(v)) & 0xFF) : 0;
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

void setFlags(uint8_t* held, uint8_t* pressed, uint8_t* released, bool down, bool change) {
  if (down && change) *pressed = 1;
  if (down && !change) *held = 1;
  if (!down && change) *released = 1;
}

}  // namespace

SIOTouch* IO_Touches() { return gTouch.touches; }

void IO_ClearTouches() { std::memset(gTouch.touches, 0, sizeof gTouch.touches); }

SVirtualKey* IO_FindFreeVirtualKey() {
  IO_MakeVirtualKeys();
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) {
    SVirtualKey* k = IO_GetVirtualKey(i);
    if (k->flags == 0) return k;
  }
  return nullptr;
}

void IO_DeleteVirtualKey(int32_t index) {
  if (SVirtualKey* k = IO_GetVirtualKey(index)) k->flags = 0;
}

void IO_ClearVirtualKeys() {
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) IO_GetVirtualKey(i)->flags = 0;
}

const char* IO_VirtualKeyTexture() { return gTouch.hasTexture ? gTouch.texture.c_str() : nullptr; }

void IO_ReadVirtualKeyConfig(const IniFile* ini) {
  if (!ini) return;
  IO_MakeVirtualKeys();
  int32_t count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
  if (const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr)) {
    gTouch.texture = texture;
    gTouch.hasTexture = true;
  }
  for (int32_t i = 0; i < count; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "IO_BUTTON_%d", static_cast<int>(i));
    SVirtualKey* k = IO_FindFreeVirtualKey();
    if (!k) continue;
    k->x = ini->ReadInt(section, "X", 0);
    k->y = ini->ReadInt(section, "Y", 0);
    k->width = ini->ReadInt(section, "W", 0);
    k->height = ini->ReadInt(section, "H", 0);
    k->u = ini->ReadInt(section, "U", 0);
    k->v = ini->ReadInt(section, "V", 0);
    k->right = static_cast<int32_t>(static_cast<uint32_t>(k->x) + static_cast<uint32_t>(k->width));
    k->bottom = static_cast<int32_t>(static_cast<uint32_t>(k->y) + static_cast<uint32_t>(k->height));
    k->keyCode = 0;
    if (const char* key = ini->ReadString(section, "KEY", nullptr)) {
      if (startsWith(key, "VK_")) k->keyCode = constantLowByte(key);
      else if (startsWith(key, "MB_") || std::isspace(static_cast<unsigned char>(key[0]))) k->keyCode = 0;
      else k->keyCode = static_cast<unsigned char>(key[0]);
    }
    k->button = 0;
    if (const char* button = ini->ReadString(section, "BUTTON", nullptr)) {
      if (startsWith(button, "MB_")) k->button = constantLowByte(button);
    }
    k->flags = VIRTUAL_KEY_IN_USE;
  }
}

void IO_UpdateVirtualKeys() {
  int32_t count = IO_VirtualKeyCount();
  if (count == 0) return;
  int32_t clientW = Platform_GetClientWidth();
  int32_t clientH = Platform_GetClientHeight();
  int32_t guiW = GR_Gui_GetWidth();
  int32_t guiH = GR_Gui_GetHeight();
  uint32_t mask = 0;
  for (SIOTouch& t : gTouch.touches) {
    if (!(t.status & 0x80000000u)) continue;
    for (int32_t i = 0; i < count && i < 32; ++i) {
      const SVirtualKey* k = IO_GetVirtualKey(i);
      if (!(k->flags & VIRTUAL_KEY_IN_USE) || clientW <= 0 || clientH <= 0) continue;
      int64_t gx = static_cast<int64_t>(t.x) * guiW / clientW;
      int64_t gy = static_cast<int64_t>(t.y) * guiH / clientH;
      if (k->x <= gx && gx < k->right && k->y <= gy && gy < k->bottom) mask |= 1u << i;
    }
    t.status = 0;
  }
  uint32_t changed = mask ^ gTouch.lastMask;
  SInputState& s = IO_InputState();
  for (int32_t i = 0; i < count && i < 32; ++i) {
    const SVirtualKey* k = IO_GetVirtualKey(i);
    if (!(k->flags & VIRTUAL_KEY_IN_USE)) continue;
    uint32_t bit = 1u << i;
    bool down = (mask & bit) != 0;
    bool change = (changed & bit) != 0;
    if (k->keyCode != 0) {
      if (k->keyCode < 1 || k->keyCode > 255) continue;
      int32_t c = k->keyCode;
      setFlags(&s.keysHeld[c], &s.keysPressed[c], &s.keysReleased[c], down, change);
    } else if (k->button >= 1 && k->button <= IO_MOUSE_BUTTONS) {
      int32_t b = k->button - 1;
      setFlags(&s.mouseHeld[b], &s.mousePressed[b], &s.mouseReleased[b], down, change);
    }
  }
  gTouch.lastMask = mask;
}
