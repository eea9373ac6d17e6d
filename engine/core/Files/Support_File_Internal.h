// What the file helpers share among their own files and with their tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The name with every '\' turned into '/', as the system's file functions take it.
std::string File_PlatformPath(const char* name);
// Whether name matches the pattern of '*' (any run) and '?' (one byte); "*.*" matches every name.
bool File_MatchMask(const char* pattern, const char* name);
// Calls add for every entry of the mask's folder whose name matches the mask's last part and whose
// attributes pass the filter, in the order the system lists them; "." and ".." are never given.
using FileFoundFn = void (*)(void* context, const char* name);
void File_FindNames(const char* mask, int32_t filter, FileFoundFn add, void* context);
// Splits an argument text into words: blanks separate, double quotes group, 2n backslashes before a
// quote give n backslashes and the quote acts, 2n+1 give n backslashes and a literal quote.
std::vector<std::string> File_SplitArguments(const char* text);
