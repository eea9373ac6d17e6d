// Folder searches, existence tests, deleting, renaming and copying files, folders, attributes, the
// parts of a file name, starting programs, the environment and the command line; and the small helpers
// that every file of the family shares.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Base/CommandLine.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Carries out the file operations that need no open handle, and supplies the argument and path
// helpers used by the handle code as well. A name argument becomes text, is resolved to a path in
// the save area or the game folder, and only that path reaches the system. Reading and testing
// look in both roots with the save area first; deleting, renaming and creating work in the save
// area alone. A folder search is the one thing kept between calls: its start fills a shared list,
// and later calls hand out one name at a time until it is emptied.
constexpr size_t kCopyBlock = 4096;

FoundNameList& found() {
  static FoundNameList list{};
  return list;
}

// The names are freed before the array that holds them. Resetting the list also puts index back to
// 0 and open to false, which a new search relies on.
void emptyFound() {
  FoundNameList& list = found();
  for (int32_t i = 0; i < list.count; ++i) MEM_FREE(list.names[i]);
  MEM_FREE(list.names);
  list = FoundNameList{};
}

// Takes ownership of text: it is freed here once the result has been set, so callers must not use
// it afterwards. A null text gives an empty string.
void setOwnedText(SValue& result, char* text) {
  Value_SetString(&result, text ? text : "");
  MEM_FREE(text);
}

// True for folders as well as files. An empty path is refused before the system is asked.
bool pathExists(const char* path) {
  struct stat st;
  return *path && stat(path, &st) == 0;
}

// An address that the system opens with its web browser rather than a file of the roots.
bool isWebAddress(const char* text) {
  return std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0;
}

// Copies the whole file at source into destination in blocks; false when destination cannot be opened.
bool copyStream(std::FILE* in, const char* destination) {
  std::FILE* out = std::fopen(destination, "wb");
  if (!out) return false;
  char block[kCopyBlock];
  // A 10000-byte file goes through as blocks of 4096, 4096 and 1808 bytes, and the next read gives
  // 0 and ends the loop. The source stays open for the caller to close.
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, n, out);
  std::fclose(out);
  return true;
}

}  // namespace

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. An argument of 0.5 gives 0, which
// the handle lookups refuse.
int32_t File_ArgRound(const SValue& arg) { return Convert_RoundToInt32(Value_RealOrZero(&arg)); }

void File_Report(const char* message) { Error_ShowRuntime(message, false); }

const char* File_ArgName(const SValue& arg) {
  const char* text = Value_TextOrNull(&arg);
  return text ? text : "";
}

// The save area is asked first, so a saved file hides the game's own file of the same name. On
// failure the buffer is emptied, because a resolving attempt may have left text in it.
bool File_ResolveReadPath(char* out, int32_t size, const char* name) {
  if (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(out, size, name)) return true;
  if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(out, size, name)) return true;
  if (size > 0) out[0] = '\0';
  return false;
}

bool File_ResolveWritePath(char* out, int32_t size, const char* name) {
  return LoadSave_ResolveSavePath(out, size, name ? name : "");
}

void File_FindReset() { emptyFound(); }

// Starting a search drops the previous one, so only one can run at a time. A root where the mask
// does not resolve is passed on as null.
BUILTIN(F_FileFindFirst) {
  emptyFound();
  const char* mask = File_ArgName(args[0]);
  char save[kFilePathSize];
  char game[kFilePathSize];
  bool inSave = LoadSave_FindSavePath(save, kFilePathSize, mask);
  bool inGame = LoadSave_ResolveBundlePath(game, kFilePathSize, mask);
  FoundNameList& list = found();
  File_FindFirst(&list, inSave ? save : nullptr, inGame ? game : nullptr, Value_RealOrZero(&args[1]));
  // Set even when nothing was found, so that file_find_close still clears the list.
  list.open = true;
  Value_SetString(&result, list.count > 0 ? list.names[list.index++] : "");
}

// index points at the next name to give. With three names, file_find_first gives entry 0, two
// calls here give 1 and 2, and further calls give an empty string without moving on.
BUILTIN(F_FileFindNext) {
  FoundNameList& list = found();
  Value_SetString(&result, list.open && list.index < list.count ? list.names[list.index++] : "");
}

BUILTIN(F_FileFindClose) {
  if (found().open) emptyFound();
}

BUILTIN(F_FileExists) {
  const char* name = File_ArgName(args[0]);
  Value_SetReal(&result, LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name) ? 1 : 0);
}

// A file that exists only in the game folder is left alone, and the result is then not set here.
BUILTIN(F_FileDelete) {
  const char* name = File_ArgName(args[0]);
  char path[kFileLongPathSize];
  if (!LoadSave_SaveFileExists(name) || !LoadSave_ResolveSavePath(path, kFileLongPathSize, name)) return;
  Value_SetReal(&result, std::remove(path) == 0 ? 1 : 0);
}

// Both names resolve into the save area, and the target's folder is not created. Whether an
// existing target is replaced depends on the platform's rename.
BUILTIN(F_FileRename) {
  const char* from = File_ArgName(args[0]);
  char oldPath[kFileLongPathSize];
  char newPath[kFileLongPathSize];
  if (!LoadSave_SaveFileExists(from) || !LoadSave_ResolveSavePath(oldPath, kFileLongPathSize, from)) return;
  if (!LoadSave_ResolveSavePath(newPath, kFileLongPathSize, File_ArgName(args[1]))) return;
  Value_SetReal(&result, std::rename(oldPath, newPath) == 0 ? 1 : 0);
}

// The source is opened before the destination, so a missing source neither creates nor empties the
// destination. Only failure sets a result here, -1.
BUILTIN(F_FileCopy) {
  const char* source = File_ArgName(args[0]);
  const char* destination = File_ArgName(args[1]);
  char from[kFilePathSize];
  char to[kFilePathSize];
  std::FILE* in = File_ResolveReadPath(from, kFilePathSize, source) ? std::fopen(from, "rb") : nullptr;
  if (!in) {
    DebugConsole->Output("Unable to open source file %s\n", source);
    Value_SetReal(&result, -1);
    return;
  }
  bool copied = false;
  if (File_ResolveWritePath(to, kFilePathSize, destination)) {
    File_CreateDirectoryOfPath(to);
    copied = copyStream(in, to);
  }
  std::fclose(in);
  if (!copied) {
    DebugConsole->Output("Unable to open destination file %s\n", destination);
    Value_SetReal(&result, -1);
  }
}

BUILTIN(F_DirectoryExists) {
  const char* name = File_ArgName(args[0]);
  char path[kFilePathSize];
  bool exists = (LoadSave_FindSavePath(path, kFilePathSize, name) && File_DirectoryExists(path)) ||
                (LoadSave_ResolveBundlePath(path, kFilePathSize, name) && File_DirectoryExists(path));
  Value_SetReal(&result, exists ? 1 : 0);
}

BUILTIN(F_DirectoryCreate) {
  char path[kFilePathSize];
  if (LoadSave_ResolveSavePath(path, kFilePathSize, File_ArgName(args[0]))) File_CreateDirectoryTree(path);
}

BUILTIN(F_FileAttributes) {
  const char* name = Value_TextOrNull(&args[0]);
  if (!name) return;
  char path[kFilePathSize];
  // Each root is resolved and tested in one step, so path holds the one where the entry was found
  // when its attributes are read.
  if ((LoadSave_FindSavePath(path, kFilePathSize, name) && pathExists(path)) ||
      (LoadSave_ResolveBundlePath(path, kFilePathSize, name) && pathExists(path)))
    Value_SetReal(&result, File_GetAttributes(path));
}

BUILTIN(F_FilenameName) { setOwnedText(result, File_GetNamePart(File_ArgName(args[0]))); }

BUILTIN(F_FilenamePath) { setOwnedText(result, File_GetPathPart(File_ArgName(args[0]))); }

BUILTIN(F_FilenameDir) {
  char* path = File_GetPathPart(File_ArgName(args[0]));
  size_t n = path ? std::strlen(path) : 0;
  // One trailing separator is cut in place: "saves/a/" becomes "saves/a". The length test keeps an
  // empty text from being indexed at -1.
  if (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/')) path[n - 1] = '\0';
  setOwnedText(result, path);
}

BUILTIN(F_FilenameDrive) { setOwnedText(result, File_GetDrivePart(File_ArgName(args[0]))); }

BUILTIN(F_FilenameExt) { setOwnedText(result, File_GetExtPart(File_ArgName(args[0]))); }

BUILTIN(F_FilenameChangeExt) {
  const char* name = Value_TextOrNull(&args[0]);
  const char* ext = Value_TextOrNull(&args[1]);
  if (!name || !ext) {
    Value_SetString(&result, "");
    return;
  }
  // The last dot counts, so "save.old.txt" with ".bak" becomes "save.old.bak".
  const char* dot = std::strrchr(name, '.');
  std::string changed = dot ? std::string(name, static_cast<size_t>(dot - name)) + ext : std::string(name) + "." + ext;
  Value_SetString(&result, changed.c_str());
}

// Programs start only from the roots of the file access policy: the save area's file, else the game
// folder's. Anything else is refused as a program that cannot be started.
BUILTIN(F_ExecuteProgram) {
  const char* program = File_ArgName(args[0]);
  const char* arguments = Value_TextOrNull(&args[1]);
  char path[kFilePathSize];
  char* folder = File_GetCurrentDirectory();
  // The path is resolved first, so a program found in neither root is never passed to the system.
  // The third argument counts as true from 0.5 up.
  bool started = File_ResolveReadPath(path, kFilePathSize, program) &&
                 File_RunProgram(path, arguments ? arguments : "", folder, Value_RealOrZero(&args[2]) >= 0.5);
  MEM_FREE(folder);
  if (!started) {
    DebugConsole->Output("Cannot execute %s\n", program);
    Value_SetReal(&result, -1);
  }
}

// A web address opens as it stands; a file only from the roots of the file access policy.
BUILTIN(F_ExecuteShell) {
  const char* file = File_ArgName(args[0]);
  const char* arguments = Value_TextOrNull(&args[1]);
  char path[kFilePathSize];
  const char* target = isWebAddress(file) ? file : (File_ResolveReadPath(path, kFilePathSize, file) ? path : nullptr);
  char* folder = File_GetCurrentDirectory();
  // folder has to stay alive until this call returns and is freed on success and failure alike.
  bool started = target && File_ShellOpen(target, arguments ? arguments : "", folder);
  MEM_FREE(folder);
  if (!started) {
    DebugConsole->Output("Cannot execute %s\n", file);
    Value_SetReal(&result, -1);
  }
}

BUILTIN(F_EnvironmentGetVariable) {
  const char* value = std::getenv(File_ArgName(args[0]));
  Value_SetString(&result, value ? value : "");
}

BUILTIN(F_ParameterCount) { Value_SetReal(&result, Runner_ArgumentCount()); }

BUILTIN(F_ParameterString) {
  int32_t index = File_ArgRound(args[0]);
  // An index below 0 or at the argument count and beyond gives an empty string.
  const char* text = index >= 0 && index < Runner_ArgumentCount() ? Runner_Argument(index) : nullptr;
  Value_SetString(&result, text ? text : "");
}
