// What the chunk writers of the data file writer share: the writer state and one writer per chunk.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileFont.h"
#include "tools/DataFile/DataFileImage.h"
#include "tools/DataFile/DataFileLayout.h"
#include "tools/DataFile/DataFileModel.h"
#include "engine/core/DataView/DataFileRecords.h"

// A skeleton sprite's texts and page image as they go into its record (texts not yet scrambled).
struct DataFileSkeleton {
  std::string json;
  std::string atlas;
  std::vector<uint8_t> png;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct DataFileWriter {
  explicit DataFileWriter(const GameDescription& g) : game(g) {}
  const GameDescription& game;
  DataFileLayout out;
  std::string error;

  // Images on texture pages in TPAG order, the part of each that goes on its page (the whole image unless
  // trimmed), their places, page entry labels and the encoded pages.
  std::vector<DataFileImage> images;
  std::vector<DataFileRect> drawn;
  std::vector<DataFilePlacement> placements;
  std::vector<DataFileLabel> pageEntries;
  std::vector<std::vector<uint8_t>> pagePngs;
  std::vector<std::vector<size_t>> spriteImages;  // per sprite slot, the image of each frame
  std::vector<std::vector<uint8_t>> spriteVectors;  // per sprite slot, a vector sprite's blob
  std::vector<DataFileSkeleton> spriteSkeletons;   // per sprite slot, a skeleton sprite's block
  std::vector<size_t> backgroundImage;             // per background slot
  std::vector<size_t> fontImage;                   // per font slot
  std::vector<DataFileRasterFont> fonts;           // per font slot
  std::vector<std::vector<uint8_t>> soundData;     // AUDO entries
  std::vector<int32_t> soundWave;                  // per sound slot, its AUDO entry or -1

  // Instance and tile ids of every room, and the header's last ids.
  std::vector<std::vector<int32_t>> instanceIds;
  std::vector<std::vector<int32_t>> tileIds;
  int32_t lastInstanceId = 100000;
  int32_t lastTileId = 10000000;

  std::vector<DataFileLabel> codeBytecode;  // where each CODE entry's words start
  std::vector<size_t> variableRecords;      // VARI records, for the occurrence chains
  std::vector<size_t> functionRecords;      // FUNC records

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }
};

// Writes references to `count` new records (no count before them); returns their labels, which the
// caller places.
inline std::vector<DataFileLabel> DataFile_WriteRefs(DataFileLayout& out, size_t count) {
  std::vector<DataFileLabel> labels;
  for (size_t i = 0; i < count; ++i) {
    labels.push_back(out.NewLabel());
    out.Ref(labels.back());
  }
  return labels;
}

// Writes a list {count; offsets} of `count` new records; returns their labels, which the caller places.
inline std::vector<DataFileLabel> DataFile_WriteLabels(DataFileLayout& out, size_t count) {
  out.U32(static_cast<uint32_t>(count));
  return DataFile_WriteRefs(out, count);
}

// Writes a list {count; offsets} for the slots; returns each slot's record label (0 for an empty slot).
template <class T>
std::vector<DataFileLabel> DataFile_WriteList(DataFileLayout& out, const std::vector<std::optional<T>>& slots) {
  std::vector<DataFileLabel> labels;
  out.U32(static_cast<uint32_t>(slots.size()));
  for (const auto& s : slots) {
    labels.push_back(s ? out.NewLabel() : 0);
    out.Ref(labels.back());
  }
  return labels;
}

// Fills the code field at `at`: a code index, or a reference to the source text (0 when empty).
void DataFile_CodeFieldAt(DataFileWriter& w, size_t at, const CodeDesc& code);
// Writes an action list of one action and the action record after it.
void DataFile_WriteActionList(DataFileWriter& w, const CodeDesc& code);

// Preparation before layout (DataFileAssets.cpp).
bool DataFile_PrepareAssets(DataFileWriter& w);
bool DataFile_AssignIds(DataFileWriter& w);

// One writer per chunk, in file order.
bool DataFile_WriteGEN8(DataFileWriter& w);
bool DataFile_WriteOPTN(DataFileWriter& w);
bool DataFile_WriteEXTN(DataFileWriter& w);
bool DataFile_WriteSOND(DataFileWriter& w);
bool DataFile_WriteSPRT(DataFileWriter& w);
bool DataFile_WriteBGND(DataFileWriter& w);
bool DataFile_WritePATH(DataFileWriter& w);
bool DataFile_WriteSCPT(DataFileWriter& w);
bool DataFile_WriteSHDR(DataFileWriter& w);
bool DataFile_WriteFONT(DataFileWriter& w);
bool DataFile_WriteTMLN(DataFileWriter& w);
bool DataFile_WriteOBJT(DataFileWriter& w);
bool DataFile_WriteROOM(DataFileWriter& w);
bool DataFile_WriteTPAG(DataFileWriter& w);
bool DataFile_WriteCODE(DataFileWriter& w);
bool DataFile_WriteVARI(DataFileWriter& w);
bool DataFile_WriteFUNC(DataFileWriter& w);
bool DataFile_WriteSTRG(DataFileWriter& w);
bool DataFile_WriteTXTR(DataFileWriter& w);
bool DataFile_WriteAUDO(DataFileWriter& w);

// After Patch: writes the first occurrence of each VARI and FUNC record and links its occurrence chain.
bool DataFile_LinkReferences(DataFileWriter& w);
