// Text file handles 1 to 31 and the older single file (entry 0 of the same table). Reading handles are
// whole-file memory files; writing ones are system streams in the save area whose line feeds reach the
// disk as CR LF, as text mode writes them.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Buffer/FileHandle.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Gives scripts line-wise and number-wise access to text files, through numbered handles and
// through one older file that needs no number. Both kinds share a table in which a state marks
// each entry as free, reading or writing, and a built-in reports an entry that is in the wrong
// state. Opened text for a handle is held in memory and read through the buffer functions, while
// the older file reads from a system stream. Streams are opened in binary mode, so line ends are
// translated by the code here and not by the C library.
constexpr int32_t kTextSlots = 32;
// Counts characters per read call of the older file. A line of 1500 characters comes back as 1024
// and then the remaining 476.
constexpr int32_t kOldLineLimit = 1024;

// kFree must stay 0, because the zeroed table relies on it to start with each entry free.
enum TextState : int32_t { kFree = 0, kReading = 1, kWriting = 2 };

struct TextFileSlot {
  char* name;            // owned
  SBufferFile* memory;   // handles in state 1
  std::FILE* stream;     // handles in state 2; the older file in states 1 and 2
};

struct TextTable {
  TextFileSlot slots[kTextSlots];
  int32_t state[kTextSlots];
};

TextTable& table() {
  static TextTable t{};
  return t;
}

// Works on a free entry too, since each pointer is tested before it is closed. The older open
// functions depend on this when they close entry 0 without looking at its state.
void closeSlot(int32_t index) {
  TextFileSlot& slot = table().slots[index];
  if (slot.memory) LoadSave_fclose(slot.memory);
  if (slot.stream) std::fclose(slot.stream);
  MEM_FREE(slot.name);
  slot = TextFileSlot{};
  table().state[index] = kFree;
}

// The lowest free handle, or 0 after reporting that all are in use.
int32_t freeHandle() {
  // Starts at 1 because entry 0 belongs to the older file; that also leaves 0 free to mean that no
  // handle was found.
  for (int32_t i = 1; i < kTextSlots; ++i)
    if (table().state[i] == kFree) return i;
  File_Report("Cannot open another file (maximum exceeded).");
  return 0;
}

// The handle of an argument when it is open in the state wanted, else 0.
int32_t handleIn(const SValue& arg, int32_t state) {
  int32_t handle = File_ArgRound(arg);
  // The state must match exactly, so a handle open for writing is refused for reading and the
  // other way round. The range test comes first to keep the index inside the table.
  if (handle < 1 || handle >= kTextSlots || table().state[handle] != state) return 0;
  return handle;
}

SBufferFile* readerOf(const SValue& arg) {
  int32_t handle = handleIn(arg, kReading);
  if (!handle) File_Report("File is not opened for reading.");
  return handle ? table().slots[handle].memory : nullptr;
}

std::FILE* writerOf(const SValue& arg) {
  int32_t handle = handleIn(arg, kWriting);
  if (!handle) File_Report("File not opened for writing.");
  return handle ? table().slots[handle].stream : nullptr;
}

// Writes text as text mode does: each line feed as CR LF.
void writeText(std::FILE* stream, const char* text) {
  for (const char* p = text; *p; ++p) {
    // The carriage return goes out before the line feed: "a", line feed, "b" is written as four
    // bytes.
    if (*p == '\n') std::fputc('\r', stream);
    std::fputc(static_cast<unsigned char>(*p), stream);
  }
}

// A memory file over a copy of length bytes, in text mode (a leading UTF-8 byte-order mark skipped).
SBufferFile* memoryFileOver(void* bytes, int32_t length) {
  auto* buffer = new Buffer_Standard(bytes, length, BUFFER_GROW, 1, true);
  // The length is tested before the three bytes are looked at. The mark stays in the buffer and
  // only the start moves, so a file holding nothing but the mark begins at its end.
  if (length > 2 && buffer->data[0] == 0xEF && buffer->data[1] == 0xBB && buffer->data[2] == 0xBF)
    buffer->position = 3;
  return new SBufferFile{buffer, true, nullptr, false};
}

// Takes over the memory file: it is stored in the table, or closed here when no handle is free, so
// the caller never has to release it.
int32_t openReading(SBufferFile* memory, const char* name) {
  int32_t handle = freeHandle();
  if (!handle) {
    LoadSave_fclose(memory);
    return -1;
  }
  table().slots[handle] = TextFileSlot{String_Duplicate(name), memory, nullptr};
  table().state[handle] = kReading;
  return handle;
}

int32_t openWriting(const char* path, const char* mode) {
  // The handle is found before the file is opened, because opening with "wb" would empty an
  // existing file even when the table is full.
  int32_t handle = freeHandle();
  if (!handle) return -1;
  // An empty path means that the name was refused. The entry is filled only after the stream is
  // open, so a failed open leaves the handle free.
  std::FILE* stream = *path ? std::fopen(path, mode) : nullptr;
  if (!stream) return -1;
  table().slots[handle] = TextFileSlot{String_Duplicate(path), nullptr, stream};
  table().state[handle] = kWriting;
  return handle;
}

void appendByte(std::string& text, uint8_t byte) { text.push_back(static_cast<char>(byte)); }

// The older file's next byte as text mode reads it (CR LF comes back as LF); EOF at the end.
int oldGetc(std::FILE* stream) {
  int c = std::fgetc(stream);
  if (c != '\r') return c;
  int next = std::fgetc(stream);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, stream);
  return c;
}

std::FILE* oldReader() {
  if (table().state[0] == kReading && table().slots[0].stream) return table().slots[0].stream;
  File_Report("File not opened for reading.");
  return nullptr;
}

std::FILE* oldWriter() {
  if (table().state[0] == kWriting && table().slots[0].stream) return table().slots[0].stream;
  File_Report("File not opened for writing.");
  return nullptr;
}

// Callers close entry 0 first. With a null stream it therefore stays free, and the next read or
// write reports that.
void openOld(std::FILE* stream, int32_t state, const char* path) {
  if (!stream) return;
  table().slots[0] = TextFileSlot{String_Duplicate(path), nullptr, stream};
  table().state[0] = state;
}

}  // namespace

void File_CloseAllTextFiles() {
  // Starts at 0, unlike the handle search, so the older file is closed as well.
  for (int32_t i = 0; i < kTextSlots; ++i)
    if (table().state[i] != kFree || table().slots[i].stream || table().slots[i].memory) closeSlot(i);
}

BUILTIN(F_FileTextOpenFromString) {
  const char* text = Value_TextOrNull(&args[0]);
  if (!text) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    Value_SetReal(&result, -1);
    return;
  }
  size_t length = std::strlen(text);
  // Empty text still gets one byte, so there is a block to hand over; the length passed on stays 0
  // and the handle starts at its end.
  auto* copy = static_cast<char*>(MEM_ALLOC(length ? length : 1));
  std::memcpy(copy, text, length);
  Value_SetReal(&result, openReading(memoryFileOver(copy, static_cast<int32_t>(length)), ""));
}

BUILTIN(F_FileTextOpenRead) {
  Value_SetReal(&result, -1);
  const char* name = Value_TextOrNull(&args[0]);
  if (!name) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  char path[kFilePathSize];
  int32_t length = 0;
  // The whole file is read at opening, so later changes on disk do not reach this handle.
  void* bytes = File_ResolveReadPath(path, kFilePathSize, name) ? LoadSave_ReadWholeFile(path, &length) : nullptr;
  if (!bytes) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  Value_SetReal(&result, openReading(memoryFileOver(bytes, length), path));
}

BUILTIN(F_FileTextOpenWrite) {
  char path[kFilePathSize] = "";
  if (File_ResolveWritePath(path, kFilePathSize, File_ArgName(args[0]))) {
    File_CreateDirectoryOfPath(path);
    DebugConsole->Output("Output file is %s\n", path);
  }
  Value_SetReal(&result, openWriting(path, "wb"));
}

BUILTIN(F_FileTextOpenAppend) {
  const char* name = File_ArgName(args[0]);
  char path[kFilePathSize] = "";
  if (File_ResolveWritePath(path, kFilePathSize, name)) {
    File_CreateDirectoryOfPath(path);
    // A file known only from the game folder is copied to the save area first, so that appending
    // continues its content instead of starting a new file.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
      int32_t length = 0;
      if (void* bytes = LoadSave_ReadBundleFile(name, &length)) {
        LoadSave_WriteFile(name, bytes, static_cast<size_t>(length));
        MEM_FREE(bytes);
      }
    }
  }
  Value_SetReal(&result, openWriting(path, "ab"));
}

BUILTIN(F_FileTextClose) {
  int32_t handle = File_ArgRound(args[0]);
  if (handle < 1 || handle >= kTextSlots) {
    File_Report("Trying to close unexisting text file.");
    return;
  }
  // Closes in either state. A handle in range that is not open passes through without a report.
  closeSlot(handle);
}

BUILTIN(F_FileTextEof) {
  if (SBufferFile* file = readerOf(args[0])) Value_SetReal(&result, LoadSave_feof(file) ? 1 : 0);
}

BUILTIN(F_FileTextEoln) {
  if (SBufferFile* file = readerOf(args[0])) Value_SetReal(&result, LoadSave_feoln(file) ? 1 : 0);
}

BUILTIN(F_FileTextReadString) {
  SBufferFile* file = readerOf(args[0]);
  if (!file) return;
  std::string line;
  while (!LoadSave_feof(file)) {
    uint8_t byte = LoadSave_fgetc(file);
    if (byte == '\r' || byte == '\n') {
      // Steps back onto the line end, so file_text_eoln can see it and file_text_readln can pass
      // it. Without a readln in between, the next call here returns an empty string from the same
      // place.
      LoadSave_fseek(file, -1, 1);
      break;
    }
    appendByte(line, byte);
  }
  Value_SetString(&result, line.c_str());
}

BUILTIN(F_FileTextReadReal) {
  SBufferFile* file = readerOf(args[0]);
  if (!file) return;
  double number = 0;
  LoadSave_freadReal(file, &number);
  Value_SetReal(&result, number);
}

BUILTIN(F_FileTextReadln) {
  SBufferFile* file = readerOf(args[0]);
  if (!file) return;
  std::string line;
  while (!LoadSave_feof(file)) {
    uint8_t byte = LoadSave_fgetc(file);
    // The line feed is added before the test, so it is part of the returned line. A last line
    // without one ends at the end of the file.
    appendByte(line, byte);
    if (byte == '\n') break;
  }
  Value_SetString(&result, line.c_str());
}

BUILTIN(F_FileTextWriteString) {
  std::FILE* stream = writerOf(args[0]);
  const char* text = Value_TextOrNull(&args[1]);
  if (stream && text) writeText(stream, text);
}

BUILTIN(F_FileTextWriteReal) {
  std::FILE* stream = writerOf(args[0]);
  // Six significant digits and a space, which keeps numbers written one after another apart: 0.1
  // is written as "0.1 " and 1234567 as "1.23457e+06 ".
  if (stream) std::fprintf(stream, "%g ", Value_RealOrZero(&args[1]));
}

BUILTIN(F_FileTextWriteln) {
  if (std::FILE* stream = writerOf(args[0])) writeText(stream, "\n");
}

// The older forms keep to the file access policy's roots: reading opens the save area's file, else the
// game folder's; writing and appending resolve into the save area, whose folder they make when missing.
BUILTIN(F_FileOpenRead) {
  // The previous file is closed even if the new one cannot be opened. This also flushes what was
  // written, so a file just written can be reopened and read.
  closeSlot(0);
  char path[kFilePathSize];
  if (File_ResolveReadPath(path, kFilePathSize, File_ArgName(args[0])))
    openOld(std::fopen(path, "rb"), kReading, path);
}

BUILTIN(F_FileOpenWrite) {
  closeSlot(0);
  char path[kFilePathSize];
  if (File_ResolveWritePath(path, kFilePathSize, File_ArgName(args[0]))) {
    File_CreateDirectoryOfPath(path);
    openOld(std::fopen(path, "w+b"), kWriting, path);
  }
}

BUILTIN(F_FileOpenAppend) {
  closeSlot(0);
  const char* name = File_ArgName(args[0]);
  char path[kFilePathSize];
  if (!File_ResolveWritePath(path, kFilePathSize, name)) return;
  File_CreateDirectoryOfPath(path);
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    int32_t length = 0;
    if (void* bytes = LoadSave_ReadBundleFile(name, &length)) {
      LoadSave_WriteFile(name, bytes, static_cast<size_t>(length));
      MEM_FREE(bytes);
    }
  }
  // In append mode each write goes to the end of the file.
  openOld(std::fopen(path, "a+b"), kWriting, path);
}

BUILTIN(F_FileClose) { closeSlot(0); }

BUILTIN(F_FileEof) {
  if (table().state[0] != kReading || !table().slots[0].stream) {
    File_Report("File is not opened for reading.");
    return;
  }
  // The C library sets this only once a read has run into the end. After the last line feed of a
  // file has been read it is still 0, and one more read turns it to 1.
  Value_SetReal(&result, std::feof(table().slots[0].stream) ? 1 : 0);
}

BUILTIN(F_FileReadString) {
  std::FILE* stream = oldReader();
  if (!stream) return;
  std::string line;
  for (int32_t n = 0; n < kOldLineLimit; ++n) {
    int c = oldGetc(stream);
    // The line end has been read by now and is dropped, so the next call starts on the following
    // line. file_text_read_string stops before it instead.
    if (c == EOF || c == '\r' || c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  Value_SetString(&result, line.c_str());
}

BUILTIN(F_FileReadln) {
  std::FILE* stream = oldReader();
  if (!stream) return;
  std::string line;
  for (int32_t n = 0; n < kOldLineLimit; ++n) {
    int c = oldGetc(stream);
    if (c == EOF) break;
    // The line feed is kept in the result and counts towards the limit; a CR LF pair counts once,
    // because oldGetc joins it.
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  Value_SetString(&result, line.c_str());
}

BUILTIN(F_FileReadReal) {
  std::FILE* stream = oldReader();
  if (!stream) return;
  double number = 0;
  // Leading blanks and line ends are skipped by the scan. Text that is no number, or the end of
  // the file, gives 0.
  if (std::fscanf(stream, "%lf", &number) != 1) number = 0;
  Value_SetReal(&result, number);
}

BUILTIN(F_FileWriteString) {
  std::FILE* stream = oldWriter();
  const char* text = Value_TextOrNull(&args[0]);
  if (stream && text) writeText(stream, text);
}

BUILTIN(F_FileWriteReal) {
  // Pads to ten characters with four decimals, so 3.5 is written as four blanks and "3.5000". A
  // number that needs more room is written in full.
  if (std::FILE* stream = oldWriter()) std::fprintf(stream, "%10.4f", Value_RealOrZero(&args[0]));
}

BUILTIN(F_FileWriteln) {
  if (std::FILE* stream = oldWriter()) writeText(stream, "\n");
}
