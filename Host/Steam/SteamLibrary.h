#pragma once
// The platform's Steam client library, loaded by name at run time and searched for its entry points.
// Nothing here knows what the entry points do.
#include <cstddef>

struct HostSteamLibrary;

// The library of that name from the system's library path; null (error text filled) when it is absent.
HostSteamLibrary* HostSteam_Load(const char* name, char* error, size_t errorSize);
// An entry point by name; null when the library has none of that name.
void* HostSteam_Find(HostSteamLibrary* library, const char* symbol);
void HostSteam_Unload(HostSteamLibrary* library);
