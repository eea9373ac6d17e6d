// Entry points of later modules that the file helpers and the file access policy call. Each has a
// placeholder body in Support_Links.cpp that answers "none" until its own module provides it (the
// placeholder is then removed).
#pragma once

// The working_directory text (the game file's folder with its final separator), or null while unset.
const char* Variable_GetWorkingDirectory();
