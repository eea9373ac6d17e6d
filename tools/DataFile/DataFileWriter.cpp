/*
 * Builds the complete data file in memory: the description is checked, ids and assets are
 * prepared, the chunks are laid out one after another in a shared DataFileWriter, and offsets and
 * references are settled last. The first step that returns false stops the rest, and its message
 * reaches the caller through the writer's error field. The caller's byte vector is replaced only
 * when every step has succeeded. Two helpers at the end read and write whole files.
 */
#include "tools/DataFile/DataFileWriter.h"

#include <cstdio>
#include <memory>
#include <set>

#include "tools/DataFile/DataFileWriter_Internal.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool checkCodeMode(DataFileWriter& w) {
  const GameDescription& g = w.game;
  if (g.codeMode == CodeMode::Text && (!g.codeEntries.empty() || !g.variables.empty() || !g.functions.empty()))
    return w.Fail("code entries and variable or function references need code indices (code mode \"index\")");
  std::set<std::string> seen;
  for (const std::string& s : g.strings) {
    if (!seen.insert(s).second) return w.Fail("the string \"" + s + "\" is listed twice in the strings");
  }
  return true;
}

bool checkResources(DataFileWriter& w) {
  const GameDescription& g = w.game;
  uint32_t side = g.texturePageSize;
  // A power of two has a single bit set, so clearing the lowest bit leaves zero: 1024 & 1023 is 0,
  // but 1000 & 999 is 992. Zero would pass that test too; the lower bound stops it.
  if (side < 64 || side > 16384 || (side & (side - 1)) != 0)
    return w.Fail("the texture page size must be a power of two from 64 to 16384");
  for (size_t i = 0; i < g.objects.size(); ++i) {
    if (!g.objects[i]) continue;
    for (const EventDesc& e : g.objects[i]->events) {
      if (e.type < 0 || e.type >= static_cast<int32_t>(DataFileRecords::kEventTypeCount) || e.number < 0)
        return w.Fail("object " + g.objects[i]->name + ": event type " + std::to_string(e.type) + " number " +
                      std::to_string(e.number) + " is out of range");
    }
  }
  for (const auto& room : g.rooms) {
    if (room && (room->backgrounds.size() > 8 || room->views.size() > 8))
      return w.Fail("room " + room->name + ": at most 8 backgrounds and 8 views");
  }
  for (const auto& font : g.fonts) {
    if (font && (font->first < 0 || font->last > 0xFFFF || font->first > font->last || font->size <= 0))
      return w.Fail("font " + font->name + ": the size must be positive and 0 <= first <= last <= 65535");
  }
  return true;
}

using ChunkWriter = bool (*)(DataFileWriter&);

bool writeEmpty(DataFileWriter& w, const char* tag) {
  w.out.EndChunk(w.out.BeginChunk(tag));
  return true;
}

bool writeDAFL(DataFileWriter& w) { return writeEmpty(w, "DAFL"); }

// DataFile_Write runs this table from the top, so a writer's position here is its chunk's position
// in the file.
constexpr ChunkWriter kChunkOrder[] = {
    DataFile_WriteGEN8, DataFile_WriteOPTN, DataFile_WriteEXTN, DataFile_WriteSOND, DataFile_WriteSPRT,
    DataFile_WriteBGND, DataFile_WritePATH, DataFile_WriteSCPT, DataFile_WriteSHDR, DataFile_WriteFONT,
    DataFile_WriteTMLN, DataFile_WriteOBJT, DataFile_WriteROOM, writeDAFL,          DataFile_WriteTPAG,
    DataFile_WriteCODE, DataFile_WriteVARI, DataFile_WriteFUNC, DataFile_WriteSTRG, DataFile_WriteTXTR,
    DataFile_WriteAUDO,
};

}  // namespace

void DataFile_CodeFieldAt(DataFileWriter& w, size_t at, const CodeDesc& code) {
  if (w.game.codeMode == CodeMode::Index)
    w.out.SetU32(at, static_cast<uint32_t>(code.index));
  else
    w.out.OptionalStringRefAt(at, code.text);
}

void DataFile_WriteActionList(DataFileWriter& w, const CodeDesc& code) {
  DataFileLabel action = w.out.NewLabel();
  w.out.U32(1);
  w.out.Ref(action);
  w.out.Place(action);
  DataFileRecords::Action record{};
  bool byIndex = w.game.codeMode == CodeMode::Index;
  record.codeIndex = byIndex ? code.index : 0;
  // Taken before the record is written, because the text reference below is placed at an offset
  // from the record's start.
  size_t at = w.out.Pos();
  w.out.Bytes(&record, byIndex ? DataFileRecords::kActionSizeIndex : DataFileRecords::kActionSizeText);
  // Empty code is still a text (""), so the event it belongs to exists for the loader.
  if (!byIndex) w.out.StringRefAt(at + offsetof(DataFileRecords::Action, sourceText), code.text);
}

bool DataFile_Write(const GameDescription& game, std::vector<uint8_t>* out, std::string* error) {
  auto w = std::make_unique<DataFileWriter>(game);
  bool ok = checkCodeMode(*w) && checkResources(*w) && DataFile_AssignIds(*w) && DataFile_PrepareAssets(*w);
  if (ok) {
    for (const std::string& s : game.strings) w->out.Intern(s);
    w->out.Bytes("FORM", 4);
    // Holds the place of the FORM size, which is known only after the last chunk.
    w->out.U32(0);
    for (ChunkWriter write : kChunkOrder) {
      if (!(ok = write(*w))) break;
    }
  }
  if (ok) {
    // The size leaves out the tag and the size field themselves: a file of 1000 bytes stores 992.
    w->out.SetU32(4, static_cast<uint32_t>(w->out.Pos() - 8));
    ok = w->out.Patch(&w->error) && DataFile_LinkReferences(*w);
  }
  if (!ok) {
    *error = w->error;
    return false;
  }
  *out = std::move(w->out.Data());
  return true;
}

bool DataFile_ReadFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  // Cleared only after the file has opened, so a failed open leaves the caller's data alone, while
  // a read error leaves the part read so far.
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out->insert(out->end(), buf, buf + n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(f.get())) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  // fwrite may only fill the stream's buffer, so the flush brings a failed write to light while it
  // can still be reported; FileCloser drops the result of fclose.
  if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() || std::fflush(f.get()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
