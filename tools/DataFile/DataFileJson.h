// Reads the JSON description of a game (the format of tools/README.md) into a GameDescription.
#pragma once
#include <string>

#include "tools/DataFile/DataFileModel.h"

// Parses JSON text. Relative file names in it (images, fonts, sounds, code files) are taken from baseDir.
// False with a message naming the offending key when the text is not a valid description.
bool DataFileJson_Parse(const std::string& text, const std::string& baseDir, GameDescription* out,
                        std::string* error);

// Reads and parses a description file; its relative file names are taken from the file's own folder.
bool DataFileJson_Load(const std::string& path, GameDescription* out, std::string* error);
