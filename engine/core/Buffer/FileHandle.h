// Emulated file handles: a file is opened by reading it whole into a grow byte buffer; reads and writes
// work on that buffer and closing a writable handle saves it back whole into the save area. No
// operating-system file stays open. Reading looks in the game folder first, then in the save area (the
// reverse of ini documents and streams); every name goes through the file access policy (FileAccess.h).
//
// The file's end is the buffer's used size: what closing saves. For a file as read it is the buffer's
// size; a writable buffer may have grown past it, and those spare bytes are no part of the file.
// Writing goes through the handle's buffer (LoadSave_GetBuffer, IBuffer::Write and friends).
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class IBuffer;

struct SBufferFile {
  IBuffer* buffer;  // a Buffer_Standard of kind grow holding the file's bytes; owned, never null
  bool text;        // opened in text mode
  char* name;       // owned copy of the file name; set only when writable
  bool writable;

  static void* operator new(size_t size);
  static void operator delete(void* p);
};

// Opens a file by a mode text whose letters are tested one by one: 't' text mode, 'r' read, 'w' write,
// 'a' append (read, write, start at the end), '+' write. In text mode a leading UTF-8 byte-order mark
// of a file longer than 2 bytes is skipped. Null when reading was asked and the file is in neither
// root and nothing may be written, or when the mode asks neither to read nor to write, or for a null
// name or mode.
SBufferFile* LoadSave_fopen(const char* name, const char* mode);
// Saves a writable handle's used bytes as the named file in the save area (a failed save is not
// reported), then frees the handle. Nothing for null.
void LoadSave_fclose(SBufferFile* handle);
// The buffer's position.
int32_t LoadSave_ftell(SBufferFile* handle);
// Origin 0 from the start, 1 from the position, 2 back from the end (IBuffer::Seek rules: never below
// 0, never past the end from the end); any other origin leaves the position. Gives the position.
int32_t LoadSave_fseek(SBufferFile* handle, int32_t offset, int32_t origin);
// The position is at or past the end.
bool LoadSave_feof(SBufferFile* handle);
// At the end, or the byte at the position is CR or LF; the position does not move.
bool LoadSave_feoln(SBufferFile* handle);
// The byte at the position, which advances by one; at or past the end the position still advances and
// the byte is 0xFF.
uint8_t LoadSave_fgetc(SBufferFile* handle);
// Skips white space (space, tab, CR, LF, vertical tab, form feed), then reads a number by the strtod
// rule from the bytes before the end into *out (0 when none stands there) and moves past the characters
// used; gives their count (the skipped white space not counted).
int32_t LoadSave_freadReal(SBufferFile* handle, double* out);
// Copies up to size * count bytes from the position (no further than the end) and advances; gives the
// bytes read.
int32_t LoadSave_fread(void* memory, int32_t size, int32_t count, SBufferFile* handle);
// The handle's buffer (null for a null handle).
IBuffer* LoadSave_GetBuffer(SBufferFile* handle);

// Writes length bytes of memory as the whole file of the game's name, resolved into the save area
// (the caller passes the name as the game gave it, not a resolved path), replacing the old file whole
// (File_ReplaceWhole): the file is the old one or the new one, never a part. False, after the C
// library's error line for "_WriteFile", when the name is refused or any byte could not be written;
// the old file is then as it was.
bool _WriteFile(const char* name, const void* memory, size_t length);
