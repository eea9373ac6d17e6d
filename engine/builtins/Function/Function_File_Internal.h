// What the files of the File family share: the built-ins that its one table registers and the small
// argument and result helpers they all use.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

// Resolved paths of the handle forms and of most file-management built-ins.
inline constexpr int32_t kFilePathSize = 1024;
// Resolved paths of file_delete and file_rename.
inline constexpr int32_t kFileLongPathSize = 2048;

// Binary files.
BUILTIN(F_FileBinOpen);
BUILTIN(F_FileBinRewrite);
BUILTIN(F_FileBinClose);
BUILTIN(F_FileBinSize);
BUILTIN(F_FileBinPosition);
BUILTIN(F_FileBinSeek);
BUILTIN(F_FileBinReadByte);
BUILTIN(F_FileBinWriteByte);

// Text file handles.
BUILTIN(F_FileTextOpenFromString);
BUILTIN(F_FileTextOpenRead);
BUILTIN(F_FileTextOpenWrite);
BUILTIN(F_FileTextOpenAppend);
BUILTIN(F_FileTextClose);
BUILTIN(F_FileTextEof);
BUILTIN(F_FileTextEoln);
BUILTIN(F_FileTextReadString);
BUILTIN(F_FileTextReadReal);
BUILTIN(F_FileTextReadln);
BUILTIN(F_FileTextWriteString);
BUILTIN(F_FileTextWriteReal);
BUILTIN(F_FileTextWriteln);

// The older single file.
BUILTIN(F_FileOpenRead);
BUILTIN(F_FileOpenWrite);
BUILTIN(F_FileOpenAppend);
BUILTIN(F_FileClose);
BUILTIN(F_FileEof);
BUILTIN(F_FileReadString);
BUILTIN(F_FileReadln);
BUILTIN(F_FileReadReal);
BUILTIN(F_FileWriteString);
BUILTIN(F_FileWriteReal);
BUILTIN(F_FileWriteln);

// Searching, existence and file management.
BUILTIN(F_FileFindFirst);
BUILTIN(F_FileFindNext);
BUILTIN(F_FileFindClose);
BUILTIN(F_FileExists);
BUILTIN(F_FileDelete);
BUILTIN(F_FileRename);
BUILTIN(F_FileCopy);
BUILTIN(F_DirectoryExists);
BUILTIN(F_DirectoryCreate);
BUILTIN(F_FileAttributes);

// File names, programs and the environment.
BUILTIN(F_FilenameName);
BUILTIN(F_FilenamePath);
BUILTIN(F_FilenameDir);
BUILTIN(F_FilenameDrive);
BUILTIN(F_FilenameExt);
BUILTIN(F_FilenameChangeExt);
BUILTIN(F_ExecuteProgram);
BUILTIN(F_ExecuteShell);
BUILTIN(F_EnvironmentGetVariable);
BUILTIN(F_ParameterCount);
BUILTIN(F_ParameterString);

// Ini files.
BUILTIN(F_IniOpen);
BUILTIN(F_IniOpenFromString);
BUILTIN(F_IniClose);
BUILTIN(F_IniReadString);
BUILTIN(F_IniReadReal);
BUILTIN(F_IniWriteString);
BUILTIN(F_IniWriteReal);
BUILTIN(F_IniKeyExists);
BUILTIN(F_IniSectionExists);
BUILTIN(F_IniKeyDelete);
BUILTIN(F_IniSectionDelete);

// The in-memory registry.
BUILTIN(F_RegistryWriteString);
BUILTIN(F_RegistryWriteReal);
BUILTIN(F_RegistryReadString);
BUILTIN(F_RegistryReadReal);
BUILTIN(F_RegistryExists);
BUILTIN(F_RegistryNothing);
BUILTIN(F_RegistryReadStringExt);

// HTTP.
BUILTIN(F_HttpGet);
BUILTIN(F_HttpPostString);
BUILTIN(F_HttpGetFile);
BUILTIN(F_HttpRequest);

// JSON (zip_unzip is F_ZipUnzip of Function_Zip.h).
BUILTIN(F_JsonEncode);
BUILTIN(F_JsonDecodeBuiltIn);

// A handle argument: a number rounded to the nearest integer, halves to even.
int32_t File_ArgRound(const SValue& arg);
// Reports a non-fatal run-time error.
void File_Report(const char* message);
// The text of a name argument: its text for a string, "" for any other kind.
const char* File_ArgName(const SValue& arg);
// The save-area path of a name for writing; false (out empty) when the policy refuses it.
bool File_ResolveWritePath(char* out, int32_t size, const char* name);
