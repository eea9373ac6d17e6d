// What the files of the File family share: the built-ins that its one table registers and the small
// argument and result helpers they all use.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

// Declares (and in the family's files defines) a built-in with the common signature.
#define FILE_BUILTIN(name)                                                                                        \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

// Resolved paths of the handle forms and of most file-management built-ins.
inline constexpr int32_t kFilePathSize = 1024;
// Resolved paths of file_delete and file_rename.
inline constexpr int32_t kFileLongPathSize = 2048;

// Binary files.
FILE_BUILTIN(F_FileBinOpen);
FILE_BUILTIN(F_FileBinRewrite);
FILE_BUILTIN(F_FileBinClose);
FILE_BUILTIN(F_FileBinSize);
FILE_BUILTIN(F_FileBinPosition);
FILE_BUILTIN(F_FileBinSeek);
FILE_BUILTIN(F_FileBinReadByte);
FILE_BUILTIN(F_FileBinWriteByte);

// Text file handles.
FILE_BUILTIN(F_FileTextOpenFromString);
FILE_BUILTIN(F_FileTextOpenRead);
FILE_BUILTIN(F_FileTextOpenWrite);
FILE_BUILTIN(F_FileTextOpenAppend);
FILE_BUILTIN(F_FileTextClose);
FILE_BUILTIN(F_FileTextEof);
FILE_BUILTIN(F_FileTextEoln);
FILE_BUILTIN(F_FileTextReadString);
FILE_BUILTIN(F_FileTextReadReal);
FILE_BUILTIN(F_FileTextReadln);
FILE_BUILTIN(F_FileTextWriteString);
FILE_BUILTIN(F_FileTextWriteReal);
FILE_BUILTIN(F_FileTextWriteln);

// The older single file.
FILE_BUILTIN(F_FileOpenRead);
FILE_BUILTIN(F_FileOpenWrite);
FILE_BUILTIN(F_FileOpenAppend);
FILE_BUILTIN(F_FileClose);
FILE_BUILTIN(F_FileEof);
FILE_BUILTIN(F_FileReadString);
FILE_BUILTIN(F_FileReadln);
FILE_BUILTIN(F_FileReadReal);
FILE_BUILTIN(F_FileWriteString);
FILE_BUILTIN(F_FileWriteReal);
FILE_BUILTIN(F_FileWriteln);

// Searching, existence and file management.
FILE_BUILTIN(F_FileFindFirst);
FILE_BUILTIN(F_FileFindNext);
FILE_BUILTIN(F_FileFindClose);
FILE_BUILTIN(F_FileExists);
FILE_BUILTIN(F_FileDelete);
FILE_BUILTIN(F_FileRename);
FILE_BUILTIN(F_FileCopy);
FILE_BUILTIN(F_DirectoryExists);
FILE_BUILTIN(F_DirectoryCreate);
FILE_BUILTIN(F_FileAttributes);

// File names, programs and the environment.
FILE_BUILTIN(F_FilenameName);
FILE_BUILTIN(F_FilenamePath);
FILE_BUILTIN(F_FilenameDir);
FILE_BUILTIN(F_FilenameDrive);
FILE_BUILTIN(F_FilenameExt);
FILE_BUILTIN(F_FilenameChangeExt);
FILE_BUILTIN(F_ExecuteProgram);
FILE_BUILTIN(F_ExecuteShell);
FILE_BUILTIN(F_EnvironmentGetVariable);
FILE_BUILTIN(F_ParameterCount);
FILE_BUILTIN(F_ParameterString);

// Ini files.
FILE_BUILTIN(F_IniOpen);
FILE_BUILTIN(F_IniOpenFromString);
FILE_BUILTIN(F_IniClose);
FILE_BUILTIN(F_IniReadString);
FILE_BUILTIN(F_IniReadReal);
FILE_BUILTIN(F_IniWriteString);
FILE_BUILTIN(F_IniWriteReal);
FILE_BUILTIN(F_IniKeyExists);
FILE_BUILTIN(F_IniSectionExists);
FILE_BUILTIN(F_IniKeyDelete);
FILE_BUILTIN(F_IniSectionDelete);

// The in-memory registry.
FILE_BUILTIN(F_RegistryWriteString);
FILE_BUILTIN(F_RegistryWriteReal);
FILE_BUILTIN(F_RegistryReadString);
FILE_BUILTIN(F_RegistryReadReal);
FILE_BUILTIN(F_RegistryExists);
FILE_BUILTIN(F_RegistryNothing);
FILE_BUILTIN(F_RegistryReadStringExt);

// HTTP.
FILE_BUILTIN(F_HttpGet);
FILE_BUILTIN(F_HttpPostString);
FILE_BUILTIN(F_HttpGetFile);
FILE_BUILTIN(F_HttpRequest);

// JSON (zip_unzip is F_ZipUnzip of Function_Zip.h).
FILE_BUILTIN(F_JsonEncode);
FILE_BUILTIN(F_JsonDecodeBuiltIn);

// A handle argument: a number rounded to the nearest integer, halves to even.
int32_t File_ArgRound(const SValue& arg);
// Reports a non-fatal run-time error.
void File_Report(const char* message);
// The text of a name argument: its text for a string, "" for any other kind.
const char* File_ArgName(const SValue& arg);
// The save-area path of a name for writing; false (out empty) when the policy refuses it.
bool File_ResolveWritePath(char* out, int32_t size, const char* name);
