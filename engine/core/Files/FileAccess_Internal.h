// The file access policy's resolutions over explicit roots, shared with its tests.
#pragma once
#include <string>

// The folders a resolution works against: absolute, normalised, no trailing separator ("/" for the
// root). working is empty while working_directory is unset.
struct LoadSaveRoots {
  std::string current;
  std::string game;
  std::string working;
  std::string save;
};

// The roots as they stand now: the current folder, GetGameDirectory (the program's folder when it has
// none), working_directory and GetSaveDirectory.
LoadSaveRoots LoadSave_CurrentRoots();
// The absolute, lexically normalised form of name against folder: '\' and '/' separate, "." steps and
// repeated separators vanish, ".." removes the step before it (never going above the root).
std::string LoadSave_FullPath(const std::string& name, const std::string& folder);
// The resolutions of LoadSave_ResolveBundlePath and LoadSave_ResolveSavePath over the given roots;
// the empty text when refused. LoadSave_FindSaveWith is the write resolution without its log line.
std::string LoadSave_ResolveBundleWith(const LoadSaveRoots& roots, const char* name);
std::string LoadSave_ResolveSaveWith(const LoadSaveRoots& roots, const char* name);
std::string LoadSave_FindSaveWith(const LoadSaveRoots& roots, const char* name);
