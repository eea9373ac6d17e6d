// The zip built-in of the File family and the extraction behind it: every entry of an archive is
// written into a folder of the save area.
//
// Extraction never writes outside the target folder. An entry is refused (logged, nothing written) when
// its name is absolute, has a ".." step or names nothing but the folder itself; when it is a symbolic
// link (a Unix link entry) whose target is absolute or leads out of the folder; or when its path on
// disk would pass through an existing symbolic link. A link entry that stays inside is written as a
// plain file holding its target text, as every other entry is: extraction never creates links.
// Names may separate folders with '\' or '/'. Entries are read by their index, so two names that
// differ only in letter case each keep their own contents.
#pragma once
#include <cstdint>

#include "engine/code/Code_Function.h"

// zip_unzip is a row of the File family's table (Function_File.cpp).
// zip_unzip(zip file, folder): the archive is the save area's file of that name when there is one,
// else the game folder's, else the save area's; the folder resolves into the save area. The result is
// the number of entries in the archive, 0 when it cannot be opened. Not two arguments: the error
// "Wrong number of arguments to function or script."; an argument that is not a string: "Wrong type of
// arguments to zip_unzip()" (both non-fatal).
BUILTIN(F_ZipUnzip);

// Extracts every entry of non-zero size of the archive at archivePath into folder, resolved into the
// save area, creating missing folders. With names, slot i (nameSize bytes at names + i * nameSize, for
// i below capacity) gets "<folder>/<entry name>" cut to nameSize - 1 characters, or the empty text for
// a refused entry or folder. Logs "Unable to open %s for decompression" and returns 0 when the archive
// cannot be opened; an entry that cannot be written logs "UNZIP: Failed to write compressed file
// entry :o" and the next one follows. Returns the number of entries in the archive.
int32_t Command_ZipUnzip(const char* archivePath, const char* folder, char* names, int32_t capacity,
                         int32_t nameSize);
