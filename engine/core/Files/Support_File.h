// Thin helpers over the system's files, folders and processes: path splitting, folder trees, existence
// and attribute tests, the program's private temporary folder, folder searches for file_find_first, and
// starting programs or opening documents with an argument vector (never a shell string).
// Paths are NUL-terminated UTF-8 texts; '\' and '/' both separate folders in names handed to the helpers
// that touch the file system. Returned texts are new tracked blocks that the caller frees.
#pragma once
#include <cstddef>
#include <cstdint>

// Attribute bits as the file built-ins see them (the fa_* constants); everything else is dropped.
inline constexpr int32_t kFileAttrReadOnly = 1;
inline constexpr int32_t kFileAttrHidden = 2;
inline constexpr int32_t kFileAttrSystem = 4;
inline constexpr int32_t kFileAttrDirectory = 16;
inline constexpr int32_t kFileAttrArchive = 32;
inline constexpr int32_t kFileAttrMask = 0x37;

// Opens a document or address with its associated program through xdg-open (which takes no
// parameters); an executable file instead runs itself with the parameters split into arguments. The
// process is not waited for. False when nothing could be started (also when xdg-open is missing) or a
// text is longer than 1024 characters.
bool File_ShellOpen(const char* file, const char* parameters, const char* folder);
// Starts program with the arguments text split into an argument vector (blanks separate, double quotes
// group, a backslash escapes a quote), in folder (the current one when null or empty), sharing no
// handles but the standard streams. With wait, pumps the window messages every 50 ms until it ends.
// False when program is null or the process cannot be started.
bool File_RunProgram(const char* program, const char* arguments, const char* folder, bool wait);

// A copy of the temporary folder's path, or null before File_Init.
char* File_GetTempDirectory();
// The wide name is "." or "..".
bool File_IsDotEntry(const uint16_t* name);
// Deletes a folder with all its files and subfolders; symbolic links are removed, never followed.
// The first failure stops the walk (what was deleted stays deleted) and gives false.
bool File_DeleteTreeW(const uint16_t* path);
bool File_DeleteTree(const char* path);
// The process's current folder.
char* File_GetCurrentDirectory();
// The name exists and is a regular file (not a folder, a device, a pipe or a socket).
bool File_Exists(const char* name);
// The name exists and is a folder.
bool File_DirectoryExists(const char* name);

// The text before the last '\' or, when there is none, before the last '/'; empty when there is neither
// or the separator is the first character.
char* File_GetPathPart(const char* path);
// The text after that same separator; the whole path when there is none.
char* File_GetNamePart(const char* path);
// The drive ("C:") when the path starts with a letter and a colon; else empty.
char* File_GetDrivePart(const char* path);
// The extension with its dot (".txt") of the last path part; empty when there is none.
char* File_GetExtPart(const char* path);
// Removes one trailing backslash in place when the path has at least 2 characters.
void File_StripTrailingSlash(char* path);
// Creates the folder with every missing parent; true when it exists as a folder afterwards. A path
// without any separator is not created.
bool File_CreateDirectoryTree(const char* path);
// Creates every missing folder of the path's folder part (the text before its last separator).
void File_CreateDirectoryOfPath(const char* path);

// Replaces the file at path (a resolved path, '/' separated) with count bytes so that a crash or a
// failure leaves either the old file or the whole new one: the bytes go to a new file beside it, which
// is flushed to the disk and then renamed over the old one (a symbolic link is followed and its target
// replaced; the old file's permission bits are kept). A path that names something other than a regular
// file (a device, a pipe) is written in place. False when any step fails; the old file is then
// untouched, no temporary file is left and errno says why.
bool File_ReplaceWhole(const char* path, const void* data, size_t count);

// Makes the program's temporary folder with mkdtemp as base/ks_ttt_XXXXXX, replacing (and deleting) any
// previous one. False when it cannot be made.
bool File_CreateTempDirectory(const char* base);
// File_CreateTempDirectory under $TMPDIR, else /tmp.
bool File_InitTempDirectory();
// Runtime start-up: the temporary folder.
void File_Init();
// Exit: deletes the temporary folder with its contents and forgets it.
void File_Shutdown();

// The found-name list of the file built-ins.
struct FoundNameList {
  int32_t index;
  int32_t count;
  char** names;  // owned array of owned names
  bool open;     // a search is open
};
// Appends a copy of name to the found-name list unless it is "." or ".." or already listed.
void File_AddFoundName(FoundNameList* list, const char* name);
// Appends the names matching saveMask (the save area's resolved mask), then those matching gameMask,
// that pass the attribute filter (truncated to an integer A): folders only when A has bit 16; other
// entries when A has no bit but 16 or shares a bit with their attributes. Masks use '*' and '?' in their
// last part ("*.*" matches every name); null masks are skipped.
void File_FindFirst(FoundNameList* list, const char* saveMask, const char* gameMask, double filter);
// The attribute bits (mask 0x37) of the first entry matching the path (which may hold wildcards in its
// last part); 0 when nothing matches.
int32_t File_GetAttributes(const char* path);
