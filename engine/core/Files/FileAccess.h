// The file access policy: every file name the game gives resolves into the game folder (read-only for
// the game) or the save area (where everything it writes goes), or is refused unless the user picked
// that very file in a file dialog. Also the small whole-file read, write and exists helpers that the
// rest of the engine calls instead of opening files itself.
//
// Names may use '\' or '/' as separators. A name is made absolute against the current folder and
// normalised lexically ("." and ".." steps, repeated separators; the file need not exist). Folder
// prefixes are compared component by component, letter case included. Resolved paths use '/'.
// A path re-rooted on the game folder or the save area must stay inside that root once the symbolic
// links of its existing part are resolved; a path naming anything but a regular file or a folder (a
// pipe, a socket, a device) is refused, and nothing here opens such a thing or waits on it. A path the
// user picked in a dialog is used exactly as picked (links and all), but never as a special file.
// Callers that read a file the game may have written ask the save area first
// (LoadSave_SaveFileExists, LoadSave_ReadSaveFile), then the game folder (LoadSave_BundleFileExists,
// LoadSave_ReadBundleFile).
#pragma once
#include <cstddef>
#include <cstdint>

// Read resolution into out (size bytes with its NUL): a name picked in an open-file dialog is used as
// it is; a name under the current folder or under working_directory is re-rooted on the game folder (a
// name already in the game folder stays as it is); any other name is refused. A refused name, a null
// name or a result that does not fit gives the empty text and false. Nothing is logged.
bool LoadSave_ResolveBundlePath(char* out, int size, const char* name);
// Write resolution into out: a name picked in a save-file dialog is used as it is; a name under the
// current folder, working_directory or the save area (in that order) is re-rooted on the save area; any
// other name gives the empty text and logs "Error! not allowing save with filename '%s'\n". False when
// the result is empty.
bool LoadSave_ResolveSavePath(char* out, int size, const char* name);
// The write resolution for looking only (exists checks, reads, searches): the same path, but a refusal
// is not logged.
bool LoadSave_FindSavePath(char* out, int size, const char* name);

// The whole file at path in a new tracked block (1 byte for an empty file; no terminator), or null
// when it cannot be opened or read whole, is no regular file (never waiting on a pipe or a device) or
// does not fit 2 GiB. *size gets the length
// when the file was read; it is left alone otherwise.
void* LoadSave_ReadWholeFile(const char* path, int32_t* size);
// LoadSave_ReadWholeFile of the name resolved into the save area.
void* LoadSave_ReadSaveFile(const char* name, int32_t* size);
// LoadSave_ReadWholeFile of the name resolved into the game folder.
void* LoadSave_ReadBundleFile(const char* name, int32_t* size);
// The file of the name from the save area when it is there, else from the game folder; null when neither
// holds it.
void* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size);
// The name resolved into the save area names a regular file that may be read; judged without opening it.
bool LoadSave_SaveFileExists(const char* name);
// The name resolved into the game folder names a regular file that may be read; judged without opening it.
bool LoadSave_BundleFileExists(const char* name);
// Writes count bytes as the whole file of the name resolved into the save area, creating its missing
// folders first; the file is replaced whole or left as it was. True only when every byte was written.
bool LoadSave_WriteFile(const char* name, const void* data, size_t count);

// The white lists of paths that the user picked: open-file dialogs add to the read list, save-file
// dialogs to the write list. Entries stay until LoadSave_FreeWhiteLists (at program end).
void LoadSave_AddReadWhiteList(const char* path);
void LoadSave_AddWriteWhiteList(const char* path);
void LoadSave_FreeWhiteLists();

// The running program's own path.
const char* GetProgramPath();
// The folder of the game file name with a trailing separator; empty when the name has no folder.
const char* GetGameDirectory();
// The save area: a folder named after the game's display name under $XDG_DATA_HOME (default
// ~/.local/share), or under $XDG_CONFIG_HOME (default ~/.config) when the header asks for the roaming
// folder; with a trailing '/'.
const char* GetSaveDirectory();
// The display name and roaming flag that the save area is made from (set by the loader).
void Runner_SetSaveFolder(const char* displayName, bool roaming);
