// The data file writer: turns a GameDescription into the bytes of an IFF "FORM" game data file.
// Chunks are written in the order GEN8 OPTN EXTN SOND SPRT BGND PATH SCPT SHDR FONT TMLN OBJT ROOM DAFL TPAG
// CODE VARI FUNC STRG TXTR AUDO; sprite frames, backgrounds and font glyph sheets are packed onto PNG
// texture pages. Offsets are laid out first and patched once every record has its place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileModel.h"

// Writes the data file into *out. False with a message in *error when the description is inconsistent or a
// file it names cannot be read.
bool DataFile_Write(const GameDescription& game, std::vector<uint8_t>* out, std::string* error);

// Reads a whole file; false with a message naming the file.
bool DataFile_ReadFile(const std::string& path, std::vector<uint8_t>* out, std::string* error);
// Writes a whole file, replacing it; false with a message naming the file.
bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error);
