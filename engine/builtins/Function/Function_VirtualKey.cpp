// The virtual-key built-ins: add a key, delete it, show and hide it. Scripts hold a key as its table
// position + 1.
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_VirtualKey.h"
#include "engine/input/IO_VirtualKeys.h"

namespace {

// The record a handle names, after the checks shared by delete, show and hide; -1 when one failed (and
// was reported).
int32_t checkedIndex(int32_t argc, const SValue* args) {
  // The count must be settled first, because args[0] is read right below.
  if (argc != 1) {
    Code_Function_ErrorArgCount();
    return -1;
  }
  // Compares only the low 24 bits of the kind, so bits set above them cannot hide a string.
  if ((args[0].kind & 0xFFFFFF) == KIND_STRING) {
    Error_ShowRuntime("Illegal argument", false);
    return -1;
  }
  // Widened to 64 bits before subtracting, since the lowest int32_t minus 1 would overflow. Handle
  // 1 becomes index 0; handle 0 becomes -1 and is refused below.
  int64_t index = static_cast<int64_t>(Convert_RealToInt32(Value_RealOrZero(&args[0]))) - 1;
  if (index < 0 || index >= IO_VirtualKeyCount()) {
    Error_ShowRuntime("Illegal virtual key handle", false);
    return -1;
  }
  return static_cast<int32_t>(index);
}

}  // namespace

BUILTIN(F_VirtualKeyAdd) {
  // 0 can stand for failure because checkedIndex never accepts it as a handle.
  Value_SetReal(&result, 0);
  if (!Code_Function_CheckArgs(argc, args, "rrrrr")) return;
  SVirtualKey* k = IO_FindFreeVirtualKey();
  // With no free record the script just gets 0; no error is shown here.
  if (!k) return;
  k->x = Convert_RealToInt32(args[0].value.real);
  k->y = Convert_RealToInt32(args[1].value.real);
  k->width = Convert_RealToInt32(args[2].value.real);
  k->height = Convert_RealToInt32(args[3].value.real);
  // The sum is taken in 64 bits to avoid signed overflow, then narrowed. An x of 10 and a width of
  // 50 give a right edge of 60.
  k->right = static_cast<int32_t>(static_cast<int64_t>(k->x) + k->width);
  k->bottom = static_cast<int32_t>(static_cast<int64_t>(k->y) + k->height);
  k->keyCode = Convert_RealToInt32(args[4].value.real);
  k->u = k->v = 0;
  k->button = 0;
  // A plain assignment, so flags left from an earlier use of the record are dropped and the new
  // key stays hidden until virtual_key_show.
  k->flags = VIRTUAL_KEY_IN_USE;
  Value_SetReal(&result, k->index + 1);
}

BUILTIN(F_VirtualKeyDelete) {
  Value_SetReal(&result, 0);
  int32_t index = checkedIndex(argc, args);
  if (index >= 0) IO_DeleteVirtualKey(index);
}

BUILTIN(F_VirtualKeyShow) {
  Value_SetReal(&result, 0);
  int32_t index = checkedIndex(argc, args);
  if (index >= 0) IO_GetVirtualKey(index)->flags |= VIRTUAL_KEY_SHOWN;
}

BUILTIN(F_VirtualKeyHide) {
  Value_SetReal(&result, 0);
  int32_t index = checkedIndex(argc, args);
  // Clears just the shown bit; the in-use bit survives, so the handle remains usable and the key
  // can be shown again.
  if (index >= 0) IO_GetVirtualKey(index)->flags &= static_cast<int16_t>(~VIRTUAL_KEY_SHOWN);
}

namespace {

constexpr SBuiltInEntry kVirtualKeyTable[] = {
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
};

}  // namespace

void InitVirtualKeyFunctions() { Code_Function_RegisterTable(kVirtualKeyTable); }
