// Binary file handles 1 to 31: reading over a whole-file memory file, writing and read-write over
// system file streams in the save area.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Buffer/FileHandle.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Lets scripts read and write files byte by byte through small numbers that stand for entries of
// one shared table. Opening resolves the name, opens a memory copy or a system stream, and stores
// the slot only once that has worked. The other built-ins find the slot from their first argument
// and branch on its mode. Closing releases what the mode says the slot holds and frees the number
// for the next open.
constexpr int32_t kBinarySlots = 32;

enum BinaryMode : int32_t { kModeRead = 0, kModeWrite = 1, kModeReadWrite = 2 };

struct BinaryFileSlot {
  char* name;            // owned: the resolved path
  int32_t mode;
  SBufferFile* memory;   // mode 0
  std::FILE* stream;     // modes 1 and 2
};

// inUse alone tells whether a slot is open, because a zeroed slot has mode 0 and would look like
// one open for reading. Entry 0 is never handed out.
struct BinaryTable {
  BinaryFileSlot slots[kBinarySlots];
  bool inUse[kBinarySlots];
};

BinaryTable& table() {
  static BinaryTable t{};
  return t;
}

// The open slot of a handle argument, or null.
BinaryFileSlot* openSlot(const SValue& arg) {
  int32_t handle = File_ArgRound(arg);
  // The range is tested before inUse is indexed, so 0, -1 or 32 gives null instead of an access
  // outside the arrays.
  if (handle < 1 || handle >= kBinarySlots || !table().inUse[handle]) return nullptr;
  return &table().slots[handle];
}

// The slot must be in use: a cleared one has mode kModeRead and a null memory file. Callers check
// inUse first, directly or through openSlot.
void closeSlot(int32_t handle) {
  BinaryFileSlot& slot = table().slots[handle];
  if (slot.mode == kModeRead)
    LoadSave_fclose(slot.memory);
  else if (slot.stream)
    std::fclose(slot.stream);
  MEM_FREE(slot.name);
  slot = BinaryFileSlot{};
  table().inUse[handle] = false;
}

// A memory file over the whole file at path, or null when it cannot be read.
SBufferFile* openMemoryFile(const char* path) {
  int32_t length = 0;
  void* bytes = LoadSave_ReadWholeFile(path, &length);
  if (!bytes) return nullptr;
  auto* buffer = new Buffer_Standard(bytes, length, BUFFER_GROW, 1, true);
  return new SBufferFile{buffer, false, nullptr, false};
}

// The stream of a read-write handle. A file that exists only in the game folder is first copied to
// its save-area path, so that writing never changes the game's own files.
std::FILE* openReadWrite(const char* name, const char* savePath) {
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    int32_t length = 0;
    void* bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return nullptr;
    bool copied = LoadSave_WriteFile(name, bytes, static_cast<size_t>(length));
    MEM_FREE(bytes);
    // Giving up here keeps a failed copy from ending as a new empty file through the w+b below.
    if (!copied) return nullptr;
  }
  // r+b keeps the content but needs an existing file; w+b makes an empty one when the name is new.
  std::FILE* stream = std::fopen(savePath, "r+b");
  return stream ? stream : std::fopen(savePath, "w+b");
}

// Goes to the end and back, so the caller's position is kept: at byte 4 of a 10-byte file it
// returns 10 and leaves the position at 4.
int64_t streamSize(std::FILE* stream) {
  long at = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  long end = std::ftell(stream);
  std::fseek(stream, at, SEEK_SET);
  return end;
}

}  // namespace

void File_CloseAllBinFiles() {
  for (int32_t i = 1; i < kBinarySlots; ++i)
    if (table().inUse[i]) closeSlot(i);
}

// The result starts at -1, so an early return already means failure. The lowest free handle is
// taken: with 1 and 3 open, the next is 2.
BUILTIN(F_FileBinOpen) {
  Value_SetReal(&result, -1);
  int32_t handle = 1;
  while (handle < kBinarySlots && table().inUse[handle]) ++handle;
  if (handle >= kBinarySlots) {
    File_Report("Cannot open another file (maximum exceeded).");
    return;
  }
  const char* name = File_ArgName(args[0]);
  int32_t mode = File_ArgRound(args[1]);
  char path[kFilePathSize] = "";
  bool resolved = mode == kModeRead ? File_ResolveReadPath(path, kFilePathSize, name)
                                    : File_ResolveWritePath(path, kFilePathSize, name);
  BinaryFileSlot slot{};
  if (resolved && mode == kModeRead) {
    slot.memory = openMemoryFile(path);
  } else if (resolved) {
    File_CreateDirectoryOfPath(path);
    slot.stream = mode == kModeWrite ? std::fopen(path, "wb") : openReadWrite(name, path);
    // A mode other than 0 and 1 counts as read-write, so a 5 is stored as 2.
    if (mode != kModeWrite) mode = kModeReadWrite;
  }
  if (!slot.memory && !slot.stream) {
    DebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  slot.name = String_Duplicate(path);
  slot.mode = mode;
  table().slots[handle] = slot;
  table().inUse[handle] = true;
  Value_SetReal(&result, handle);
}

// Empties the file under the same handle number. The handle then counts as write-only, so
// file_bin_read_byte reports an error on it.
BUILTIN(F_FileBinRewrite) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("Trying to rewrite unopened file.");
    return;
  }
  if (slot->mode == kModeRead) {
    LoadSave_fclose(slot->memory);
    slot->memory = nullptr;
  } else if (slot->stream) {
    std::fclose(slot->stream);
  }
  // A handle read from the game folder is rewritten at its save-area path.
  char path[kFilePathSize] = "";
  const char* target = slot->name;
  if (slot->mode == kModeRead && File_ResolveWritePath(path, kFilePathSize, slot->name)) target = path;
  File_CreateDirectoryOfPath(target);
  slot->stream = std::fopen(target, "wb+");
  slot->mode = kModeWrite;
}

BUILTIN(F_FileBinClose) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("Trying to close unopened file.");
    return;
  }
  closeSlot(static_cast<int32_t>(slot - table().slots));
}

BUILTIN(F_FileBinSize) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("File is not opened.");
    return;
  }
  if (slot->mode == kModeRead) {
    int32_t at = LoadSave_ftell(slot->memory);
    int32_t end = LoadSave_fseek(slot->memory, 0, 2);
    LoadSave_fseek(slot->memory, at, 0);
    Value_SetReal(&result, end);
  } else if (slot->stream) {
    Value_SetReal(&result, static_cast<double>(streamSize(slot->stream)));
  }
}

BUILTIN(F_FileBinPosition) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("File is not opened.");
    return;
  }
  if (slot->mode == kModeRead)
    Value_SetReal(&result, LoadSave_ftell(slot->memory));
  else if (slot->stream)
    Value_SetReal(&result, static_cast<double>(std::ftell(slot->stream)));
}

BUILTIN(F_FileBinSeek) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("File is not opened.");
    return;
  }
  int32_t position = File_ArgRound(args[1]);
  // The memory file gets the position as it is, while a stream ignores a negative one and stays
  // where it was.
  if (slot->mode == kModeRead)
    LoadSave_fseek(slot->memory, position, 0);
  else if (slot->stream && position >= 0)
    std::fseek(slot->stream, position, SEEK_SET);
}

BUILTIN(F_FileBinReadByte) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("File is not opened.");
    return;
  }
  // An int keeps EOF apart from the byte values 0 to 255. A write-only handle leaves EOF in place
  // and so gets the report.
  int byte = EOF;
  if (slot->mode == kModeRead) {
    if (!LoadSave_feof(slot->memory)) byte = LoadSave_fgetc(slot->memory);
  } else if (slot->mode == kModeReadWrite && slot->stream) {
    // A read directly after a write needs a positioning call between them.
    std::fseek(slot->stream, 0, SEEK_CUR);
    byte = std::fgetc(slot->stream);
  }
  if (byte == EOF) {
    File_Report("Error reading byte.");
    return;
  }
  Value_SetReal(&result, byte);
}

BUILTIN(F_FileBinWriteByte) {
  BinaryFileSlot* slot = openSlot(args[0]);
  if (!slot) {
    File_Report("File is not opened.");
    return;
  }
  if (slot->mode == kModeRead || !slot->stream) return;
  // The C library also wants a positioning call when a write follows a read on the same stream.
  if (slot->mode == kModeReadWrite) std::fseek(slot->stream, 0, SEEK_CUR);
  // Only the low eight bits are written: 300 becomes 44 and -1 becomes 255.
  std::fputc(File_ArgRound(args[1]) & 0xFF, slot->stream);
}
