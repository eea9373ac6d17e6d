// GEN8 (header and room order) and OPTN (game options and constants).
#include <algorithm>

#include "tools/DataFile/DataFileWriter_Internal.h"

namespace R = DataFileRecords;

namespace {

// Where the room order starts in the GEN8 payload for a format version.
uint32_t roomOrderOffset(uint8_t version) {
  // Versions 8 and 9, and those above 13, have no case of their own and take the default of 100.
  if (version < 8) return 36;
  switch (version) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 100;
  }
}

// The last instance and tile ids come from the writer, not the description, so they must be
// settled before the header is built. The three text fields stay 0 here and are patched once the
// record has a position.
R::Header makeHeader(const DataFileWriter& w) {
  const HeaderDesc& d = w.game.header;
  R::Header h{};
  h.debugDisabled = d.debugDisabled;
  h.formatVersion = d.formatVersion;
  h.lastInstanceId = w.lastInstanceId;
  h.lastTileId = w.lastTileId;
  h.gameId = d.gameId;
  h.windowWidth = d.windowWidth;
  h.windowHeight = d.windowHeight;
  h.infoFlags = d.infoFlags;
  // The 64-bit gamepad options are split over two words: 0x0000000200000001 gives low 1 and high
  // 2.
  h.gamepadLow = static_cast<uint32_t>(d.gamepadOptions);
  h.gamepadHigh = static_cast<uint32_t>(d.gamepadOptions >> 32);
  h.steamAppId = d.steamAppId;
  return h;
}

}  // namespace

bool DataFile_WriteGEN8(DataFileWriter& w) {
  const GameDescription& g = w.game;
  // The tag also serves as the chunk's name, so it is checked before the chunk is begun.
  if (g.header.tag != "GEN8" && g.header.tag != "GEN7" && g.header.tag != "GENL")
    return w.Fail("header: the tag \"" + g.header.tag + "\" is none of GEN8, GEN7 and GENL");
  size_t chunk = w.out.BeginChunk(g.header.tag.c_str());
  R::Header h = makeHeader(w);
  uint32_t orderAt = roomOrderOffset(h.formatVersion);
  size_t at = w.out.Pos();
  // The header struct has the fields of the newest layout. An older version gets only its front
  // part, cut where the room order starts: 36 bytes below version 8.
  w.out.Bytes(&h, std::min<size_t>(orderAt, sizeof h));
  struct {
    size_t offset;
    const std::string* text;
  } const texts[] = {{offsetof(R::Header, fileNameText), &g.header.fileName},
                     {offsetof(R::Header, configNameText), &g.header.configName},
                     {offsetof(R::Header, displayNameText), &g.header.displayName}};
  for (const auto& t : texts) {
    // A text field beyond the cut was not written, and patching it would overwrite the room order
    // that follows.
    if (t.offset < orderAt) w.out.StringRefAt(at + t.offset, *t.text);
  }
  std::vector<int32_t> order = g.roomOrder;
  // An empty order means the rooms run by index, with empty slots left out: slots 0 and 2 filled
  // and 1 empty give the order 0, 2. An order that is given is written unchanged.
  if (order.empty()) {
    for (size_t i = 0; i < g.rooms.size(); ++i) {
      if (g.rooms[i]) order.push_back(static_cast<int32_t>(i));
    }
  }
  w.out.U32(static_cast<uint32_t>(order.size()));
  for (int32_t room : order) w.out.I32(room);
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteOPTN(DataFileWriter& w) {
  const OptionsDesc& d = w.game.options;
  size_t chunk = w.out.BeginChunk("OPTN");
  R::Options o{};
  o.fullScreen = d.fullScreen;
  o.newAudio = d.newAudio;
  o.showCursor = d.showCursor;
  o.number20 = 100;
  // Only the low 24 bits of the window colour are kept, so 0xFF102030 is stored as 0x102030.
  o.windowColour = d.windowColour & 0xFFFFFF;
  o.changeDisplayMode = d.changeDisplayMode;
  o.colourDepth = static_cast<uint32_t>(d.colourDepth);
  o.resolution = static_cast<uint32_t>(d.resolution);
  o.frequency = static_cast<uint32_t>(d.frequency);
  o.fullScreenKey = d.fullScreenKey;
  std::fill(std::begin(o.flags64), std::end(o.flags64), 1u);
  o.freezeWhenInactive = d.freezeWhenInactive;
  o.flag92 = 1;
  o.flag116 = 1;
  o.abortOnAllErrors = d.abortOnAllErrors;
  o.uninitialisedAreErrors = d.uninitialisedVariablesAreErrors;
  // The constants follow the options record as pairs of string references, and this count tells
  // where they end. A blank pair is written first and its two fields are patched straight after.
  o.constantCount = static_cast<uint32_t>(d.constants.size());
  w.out.Put(o);
  for (const ConstantDesc& c : d.constants) {
    size_t at = w.out.Put(R::ConstantPair{});
    w.out.StringRefAt(at + offsetof(R::ConstantPair, nameText), c.name);
    w.out.StringRefAt(at + offsetof(R::ConstantPair, valueText), c.value);
  }
  w.out.EndChunk(chunk);
  return true;
}
