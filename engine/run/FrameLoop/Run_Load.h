// The game data file: finding it, its two passes over the chunks and the prepare steps.
// Every size, count and offset read from the file is checked; a damaged file is refused with a message
// and exit code 1 instead of being read out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/DataView/DataView.h"
#include "engine/core/DataView/DataView_Game.h"

// What the loader asks of the program above it; start-up installs them (Runner_InstallHooks).
struct SLoaderHooks {
  void (*registerBuiltIns)();  // registers every built-in family once the header is read
  char* (*selectGameFile)();   // the open-file dialog: a new tracked path, or null when cancelled
};
// Installs the hooks (copied; null clears them). Unset, no built-in is registered and no dialog opens.
void Loader_SetHooks(const SLoaderHooks* hooks);

// Finds and reads the game data; exits the process with code 1 when there is none.
void RunnerLoadGame();
// Told of every data file found in the IFF layout; nothing to do on this platform.
void Runner_OnWadFound(const void* data, size_t size);
// The first pass: header, built-in registration, code, strings, variable references.
void LoadGameHeader(const uint8_t* data, size_t size);
// The second pass; false when a chunk tag was unknown.
bool LoadGameData();
bool Runner_InitGraphics();
bool Runner_PrepareResources();
void Runner_UnloadGame();
// Frees everything a load built (rooms, instances, objects, scripts, the code list, paths, the data);
// the next load starts from nothing. Shut-down frees the same in its own order.
void Loader_FreeResources();

// Makes the program carry its game data in its own image: the loader then takes the program's path as
// the game file name and loads a private copy of the bytes (it patches them in place), never the bytes
// themselves, which may be read-only. The bytes must outlive every load; null or 0 carries nothing.
void Runner_SetCarriedData(const uint8_t* data, size_t size);
// Takes a copy of data as the loaded game (the loader patches it in place). For tests and carried data.
void Runner_SetGameData(const uint8_t* data, size_t size);
// Whether a failure of the loader ends the process (the default) or is only recorded (tests).
void Loader_SetExitOnFailure(bool exit);
// The first failure recorded since the data was set; empty when none.
const std::string& Loader_LastError();

const uint8_t* Runner_GameData();
size_t Runner_GameDataSize();
// The chunk with a tag as last seen by a pass (size 0 when the file has none).
DataChunk Loader_Chunk(const char* tag);

// Header fields.
int Runner_WindowWidth();
int Runner_WindowHeight();
uint8_t Runner_HeaderDebugByte();
int32_t Loader_GameId();
int32_t Loader_LastInstanceId();
// Whether the sounds chunk lists any sound (known after the first pass).
bool Loader_HasSounds();
const char* Loader_ConfigName();
// The header's room order.
int32_t Loader_RoomOrderCount();
const int32_t* Loader_RoomOrder();
// Texture ids made from TXTR, by entry.
int32_t Loader_TextureCount();
int32_t Loader_TextureId(int32_t index);

// Resolvers of names in VARI and FUNC: an id, or a negative value when the name is unknown.
using LoaderResolveFn = int32_t (*)(const char* name);
void Loader_SetResolvers(LoaderResolveFn variables, LoaderResolveFn functions);

class IniFile;
// Applies the [DEFAULT] section of "options.ini".
void LoadOptionsIni(IniFile* ini);
// The debugger address and port from options.ini's debugIP.
const char* Loader_DebugAddress();
int32_t Loader_DebugPort();
// Exposed for tests: the image bytes that belong to an encoded image starting at data (PNG chunks are
// walked to IEND; other formats take everything up to limit).
size_t Loader_ImageLength(const uint8_t* data, size_t limit);
