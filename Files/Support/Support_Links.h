// Entry points of later modules that the file helpers and the file access policy call. Each has a
// placeholder body in Support_Links.cpp that answers "none" until its own module provides it (the
// placeholder is then removed).
#pragma once

struct FoundNameList;

// The working_directory text (the game file's folder with its final separator), or null while unset.
const char* Variable_GetWorkingDirectory();
// Appends a copy of name to the found-name list unless it is "." or ".." or already listed.
void File_AddFoundName(FoundNameList* list, const char* name);
