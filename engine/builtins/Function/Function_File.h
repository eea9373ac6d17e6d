// The File family of built-ins: binary and text file handles, the older single file, folder searches,
// file management, file names, programs, the environment and the command line; ini files, the
// in-memory registry, HTTP requests, JSON and zip. InitFileFunctions (Library_Services.h) registers
// the family's 82 names from one table.
//
// Names the game gives go through the file access policy (FileAccess.h): reading looks in the save area
// first, then in the game folder; everything written goes into the save area. A name the policy
// refuses opens nothing.
#pragma once
#include <cstdint>

#include "engine/core/Files/Support_File.h"

// The path that reading a name opens: the save area's file when there is one, else the game folder's;
// false (out empty) when the file is in neither root.
bool File_ResolveReadPath(char* out, int32_t size, const char* name);

// Closes every open text handle and the older single file (shut-down and tests).
void File_CloseAllTextFiles();
// Empties the found-name list of file_find_first and closes the search.
void File_FindReset();
// Frees the in-memory registry (shut-down).
void File_RegistryClear();
// Closes the open ini file as ini_close does, dropping its text (shut-down and tests).
void File_IniClose();

// The compiled game code's direct entries: ini_open of a name (null ignored) and ini_read_real.
void F_IniOpen_Direct(const char* name);
double F_IniReadReal_Direct(const char* section, const char* key, double def);
void F_IniWriteReal_Direct(const char* section, const char* key, double value);
// json_decode of a text as a built-in result: the index of a new map, or -1.
int32_t F_JsonDecode(const char* text);
