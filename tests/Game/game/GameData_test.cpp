// The carried data file against the game's resource table: totals, header and option words, object,
// sprite and room properties, creation codes, the compiled-code table, and a byte-identical rebuild.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Game/Native/Game.h"
#include "Game/Native/GameCode.h"
#include "support/TestSupport.h"
#include "engine/core/DataView/DataFileRecords.h"

namespace {

namespace R = DataFileRecords;

// A read-only walk over the carried bytes.
class Data {
 public:
  // Walks the chunk headers once and keeps where each payload starts. The walk begins at 8, past
  // the outer tag and size; every chunk is a 4-byte tag, a 4-byte size and then the payload. A
  // chunk at 8 with size 100 is stored as 16 and the next header is read at 116. The loop stops
  // when fewer than 8 bytes are left for a header.
  Data() : m_p(GameData_Bytes()), m_size(GameData_Size()) {
    for (size_t off = 8; off + 8 <= m_size;) {
      uint32_t size = U32(off + 4);
      m_chunks[std::string(reinterpret_cast<const char*>(m_p + off), 4)] = off + 8;
      off += 8 + size;
    }
  }
  // Copies the word out because file offsets need not be aligned for a direct uint32_t read. There
  // is no range check: off + 4 must not pass the end of the data.
  uint32_t U32(size_t off) const {
    uint32_t v;
    std::memcpy(&v, m_p + off, 4);
    return v;
  }
  // T must be trivially copyable and laid out exactly as the record in the file, since its bytes
  // are copied over it. The result is a copy, so it stays valid on its own.
  template <class T>
  T Record(size_t off) const {
    T r;
    std::memcpy(&r, m_p + off, sizeof r);
    return r;
  }
  // Offset 0 stands for no text and gives an empty string; any other offset must point at
  // zero-terminated characters.
  std::string Text(uint32_t off) const { return off ? reinterpret_cast<const char*>(m_p + off) : ""; }
  // Gives the payload offset, or 0 for an absent tag. No payload can start at 0, as the first
  // possible one is at 16. Count and Entry use the result unchecked, so they need a tag that is
  // present.
  size_t Chunk(const char* tag) const { return m_chunks.count(tag) ? m_chunks.at(tag) : 0; }
  // A list chunk opens with its entry count, followed by one 4-byte absolute file offset per
  // entry.
  uint32_t Count(const char* tag) const { return U32(Chunk(tag)); }
  // The record offset of entry i of a chunk's list.
  uint32_t Entry(const char* tag, uint32_t i) const { return U32(Chunk(tag) + 4 + 4 * i); }
  // The index of a named entry of a resource chunk whose records start with their name; -1 when none.
  int32_t Find(const char* tag, const std::string& name) const {
    // Two reads lead to each name: Entry gives the record offset, and the first word of the record
    // is the offset of its name. The first exact match wins.
    for (uint32_t i = 0; i < Count(tag); ++i)
      if (Text(U32(Entry(tag, i))) == name) return static_cast<int32_t>(i);
    return -1;
  }
  const uint8_t* Bytes() const { return m_p; }
  size_t Size() const { return m_size; }

 private:
  // Borrowed from the program's carried data; this class neither copies nor frees it.
  const uint8_t* m_p;
  size_t m_size;
  // Chunk tag to payload offset, so the chunk's size word sits 4 bytes before the stored value.
  std::map<std::string, size_t> m_chunks;
};

TEST(GameData, TotalsHeaderAndOptions) {
  Data d;
  ASSERT_EQ(std::memcmp(d.Bytes(), "FORM", 4), 0);
  // The size word leaves out its own 8-byte header, hence the added 8; the ull makes the sum 64
  // bits wide so it cannot wrap.
  ASSERT_EQ(d.U32(4) + 8ull, d.Size());
  const std::pair<const char*, uint32_t> totals[] = {{"OBJT", 126}, {"ROOM", 73}, {"SPRT", 136}, {"BGND", 4},
                                                     {"FONT", 6},   {"SOND", 2},  {"SCPT", 67},  {"TXTR", 1}};
  for (auto [tag, n] : totals) EXPECT_EQ(d.Count(tag), n) << tag;
  // 574 is 67 scripts, 434 object events and 73 room creation codes, which the code-table test
  // counts one by one.
  EXPECT_EQ(GameCode_Count(), 574);
  // Stepping back 4 bytes from the payload reads the chunk's size: these three chunks are there
  // but hold nothing.
  for (const char* empty : {"CODE", "VARI", "FUNC"}) EXPECT_EQ(d.U32(d.Chunk(empty) - 4), 0u) << empty;

  auto h = d.Record<R::Header>(d.Chunk("GEN8"));
  EXPECT_EQ(h.debugDisabled, 1);
  EXPECT_EQ(h.formatVersion, 13);
  EXPECT_EQ(h.lastTileId, 10000000);
  // Tests a single bit, value 4, and leaves the other bits of the word unchecked.
  EXPECT_EQ(h.gamepadLow & 4u, 0u);
  EXPECT_EQ(h.steamAppId, 0u);
  EXPECT_EQ(h.windowWidth, 800);
  EXPECT_EQ(h.windowHeight, 432);
  // The room order list lies 124 bytes into the header chunk: a count, then one room index per
  // place. It must be the identity, so room i is also the i-th in play order.
  size_t order = d.Chunk("GEN8") + 124;
  ASSERT_EQ(d.U32(order), 73u);
  for (uint32_t i = 0; i < 73; ++i) EXPECT_EQ(d.U32(order + 4 + 4 * i), i);

  size_t optn = d.Chunk("OPTN");
  // Both option words are read by their byte offset in the chunk and need only be nonzero.
  EXPECT_NE(d.U32(optn + 8), 0u) << "new audio engine";
  EXPECT_NE(d.U32(optn + 132), 0u) << "uninitialised variables are errors";
}

// Expected values for one object. A null sprite, mask or parent means the object has none; names
// are turned into indices when the row is compared.
struct ObjectRow {
  int32_t index;
  const char* name;
  const char* sprite;
  int32_t depth;
  const char* parent;
  bool visible, solid, persistent;
  const char* mask;
};

TEST(GameData, ObjectsHaveTheirIndicesAndProperties) {
  const ObjectRow rows[] = {
      {0, "inp", "s_inp", -1, nullptr, true, false, false, "s_maskin"},
      {1, "adrw", "mask_square", 1, nullptr, true, false, false, nullptr},
      {5, "nord", nullptr, -11, nullptr, true, false, false, nullptr},
      {6, "cnt", nullptr, -2, nullptr, true, false, false, nullptr},
      {8, "cleft", "s_boxL", 0, "controllers", true, false, false, nullptr},
      {14, "timer", nullptr, 0, nullptr, true, false, false, nullptr},
      {18, "timer_bonus", "s_tbR", 0, "timer", true, false, false, "sm_View"},
      {20, "timer_wall", "s_wallR", 0, "timer", true, false, false, "sm_View"},
      {21, "GATE_P", nullptr, 1, nullptr, true, false, false, nullptr},
      {22, "xorgate", "s_xorgate", 1, "GATE_P", true, false, false, nullptr},
      {26, "dubler", "s_dubler", 1, "GATE_P", true, false, false, nullptr},
      {30, "cotitle", nullptr, 0, nullptr, true, false, false, nullptr},
      {31, "fail", nullptr, -111, nullptr, true, false, false, nullptr},
      {50, "copcop", "s_cop", 0, nullptr, true, false, false, nullptr},
      {58, "exel", "s_exit2", 0, "lvl_obj", true, false, false, nullptr},
      {63, "wall", "s_wall", 1, "lvl_obj", true, true, false, nullptr},
      {65, "man", "s_rman", -1, "lvl_obj", true, false, false, nullptr},
      {66, "chap", "s_chap", -1, "man", true, false, false, nullptr},
      {67, "water", "s_water_dwn", 2, "lvl_obj", true, false, false, nullptr},
      {68, "boatreal", "s_boat", -2, "wall", true, true, false, nullptr},
      {73, "uteal", "su_teal", 2, "pcolor", true, false, false, nullptr},
      {81, "deleter", "s_delg", -3, nullptr, true, false, false, "s_delg"},
      {85, "mouse", "s_testo", 0, nullptr, false, false, true, nullptr},
      {101, "editor", nullptr, 1, nullptr, true, false, false, nullptr},
      {124, "eback", "se_exit", 0, nullptr, true, false, false, nullptr},
  };
  Data d;
  for (const ObjectRow& r : rows) {
    SCOPED_TRACE(r.name);
    // Has to hold before the record is read by r.index, or the later checks would compare another
    // object. As an ASSERT it ends the whole test, not just this row.
    ASSERT_EQ(d.Find("OBJT", r.name), r.index);
    auto o = d.Record<R::Object>(d.Entry("OBJT", r.index));
    // Sprite and mask are stored as indices into the sprite list, with exactly -1 for none.
    EXPECT_EQ(o.sprite, r.sprite ? d.Find("SPRT", r.sprite) : -1);
    EXPECT_EQ(o.mask, r.mask ? d.Find("SPRT", r.mask) : -1);
    EXPECT_EQ(o.depth, r.depth);
    if (r.parent) {
      EXPECT_EQ(o.parent, d.Find("OBJT", r.parent));
    } else {
      // For a missing parent any negative value is accepted, unlike the exact -1 for sprite and
      // mask.
      EXPECT_LT(o.parent, 0);
    }
    // The flags are stored as numbers, so they are reduced to true or false before comparing.
    EXPECT_EQ(o.visible != 0, r.visible);
    EXPECT_EQ(o.solid != 0, r.solid);
    EXPECT_EQ(o.persistent != 0, r.persistent);
  }
}

struct SpriteRow {
  int32_t index;  // -1 where no index is given
  const char* name;
  int32_t width, height, xOrigin, yOrigin, frames;
  // Edges are inclusive: the 48 by 16 s_boat has right 47 and bottom 15. A box may also reach past
  // its picture, as s_bbox is 26 wide with right 125.
  int32_t box[4];  // left, top, right, bottom; all -1 where no box is given
};

TEST(GameData, SpritesHaveTheirSizesOriginsFramesAndBoxes) {
  const SpriteRow rows[] = {
      {0, "s_xorgate", 40, 40, 20, 20, 1, {-1, -1, -1, -1}},
      {1, "s_andgate", 40, 40, 20, 20, 1, {-1, -1, -1, -1}},
      {2, "s_dubler", 60, 70, 30, 34, 1, {-1, -1, -1, -1}},
      {15, "si_andgate", 38, 27, 20, 12, 2, {-1, -1, -1, -1}},
      {22, "si_xorgatew", 38, 27, 20, 12, 1, {-1, -1, -1, -1}},
      {32, "s_inp", 8, 8, 4, 4, 2, {-1, -1, -1, -1}},
      {35, "s_maskin", 9, 9, 4, 4, 1, {-1, -1, -1, -1}},
      {37, "s_menitm", 60, 24, 0, 0, 10, {-1, -1, -1, -1}},
      {80, "s_moln", 16, 16, 8, 8, 2, {-1, -1, -1, -1}},
      {107, "s_tact", 48, 64, 24, 32, 2, {-1, -1, -1, -1}},
      {109, "s_btn", 48, 64, 24, 32, 2, {-1, -1, -1, -1}},
      {122, "s_delg", 44, 52, 20, 26, 1, {-1, -1, -1, -1}},
      {-1, "sm_View", 32, 32, 16, 16, 1, {10, 10, 22, 22}},
      {-1, "s_rman", 16, 32, 0, 0, 2, {0, 8, 15, 31}},
      {-1, "s_chap", 32, 32, 0, 0, 1, {6, 6, 25, 25}},
      {-1, "s_exit2", 16, 32, 0, 0, 18, {1, 8, 15, 31}},
      {-1, "s_exit_spe", 16, 32, 0, 0, 16, {2, 8, 15, 31}},
      {-1, "s_jbon", 16, 16, 0, 0, 16, {5, 5, 11, 11}},
      {-1, "s_water_up", 17, 16, 0, 0, 3, {0, 0, 16, 15}},
      {-1, "s_boat", 48, 16, 0, 0, 2, {0, 10, 47, 15}},
      {-1, "ss_cutg", 51, 51, 25, 25, 6, {-1, -1, -1, -1}},
      {-1, "s_go", 64, 64, 32, 32, 2, {-1, -1, -1, -1}},
      {-1, "s_CopPaste", 220, 32, 110, 16, 2, {-1, -1, -1, -1}},
      {-1, "s_eparrow", 64, 64, 32, 32, 4, {17, 8, 46, 55}},
      {-1, "s_bbox", 26, 26, 0, 0, 6, {0, 0, 125, 25}},
      {-1, "s_lvspecial", 60, 50, 30, 25, 1, {0, 0, 59, 49}},
      {-1, "s_artut", 38, 38, 32, 18, 1, {-1, -1, -1, -1}},
      {-1, "se_btn2", 50, 50, 0, 0, 22, {-1, -1, -1, -1}},
      {-1, "s_lvluser", 100, 80, 50, 35, 1, {-1, -1, -1, -1}},
  };
  Data d;
  for (const SpriteRow& r : rows) {
    SCOPED_TRACE(r.name);
    int32_t index = d.Find("SPRT", r.name);
    // Stops here on an unknown name, because -1 passed to Entry would turn into a huge unsigned
    // index.
    ASSERT_GE(index, 0);
    if (r.index >= 0) {
      EXPECT_EQ(index, r.index);
    }
    auto s = d.Record<R::Sprite>(d.Entry("SPRT", index));
    EXPECT_EQ(s.width, r.width);
    EXPECT_EQ(s.height, r.height);
    EXPECT_EQ(s.xOrigin, r.xOrigin);
    EXPECT_EQ(s.yOrigin, r.yOrigin);
    EXPECT_EQ(s.frameCount, r.frames);
    // The left edge alone decides whether a box is expected, so a row with a box must give a left
    // edge of 0 or more.
    if (r.box[0] >= 0) {
      EXPECT_EQ(s.bboxLeft, r.box[0]);
      EXPECT_EQ(s.bboxTop, r.box[1]);
      EXPECT_EQ(s.bboxRight, r.box[2]);
      EXPECT_EQ(s.bboxBottom, r.box[3]);
    }
  }
}

// One instance placed in a room. The object pointer refers to text owned by the names vector given
// to instancesOf, so it lives only as long as those strings.
struct Placed {
  const char* object;
  int32_t x, y;
  int32_t code;  // -1: none
};

// Lists a room's instances in file order. The caller supplies names as storage for the object
// names; a second call with the same vector clears it and leaves the object pointers of earlier
// results dangling.
std::vector<Placed> instancesOf(const Data& d, uint32_t room, std::vector<std::string>* names) {
  auto r = d.Record<R::Room>(d.Entry("ROOM", room));
  std::vector<Placed> out;
  // The instance list has the same shape as a chunk list: a count, then the offset of each record.
  uint32_t n = d.U32(r.instancesOffset);
  names->clear();
  for (uint32_t i = 0; i < n; ++i) {
    auto in = d.Record<R::Instance>(d.U32(r.instancesOffset + 4 + 4 * i));
    // The instance holds an object index; its list entry leads to the object record, whose first
    // word is the name offset.
    names->push_back(d.Text(d.U32(d.Entry("OBJT", static_cast<uint32_t>(in.object)))));
    out.push_back({nullptr, in.x, in.y, static_cast<int32_t>(in.creationCode)});
  }
  // Pointers are taken only once names has stopped growing. A push_back may reallocate and move
  // the strings, and short strings keep their characters inside the moved object.
  for (size_t i = 0; i < out.size(); ++i) out[i].object = (*names)[i].c_str();
  return out;
}

TEST(GameData, RoomsHaveTheirSizesViewsAndPlacedInstances) {
  Data d;
  const std::pair<const char*, int32_t> indices[] = {{"r_title", 0},  {"r_vaultlets", 1}, {"r_ulevels", 2},
                                                     {"r_mock", 3},   {"ep1_1", 4},       {"ep1_3", 6},
                                                     {"ep3_4", 18},   {"ep9_2", 40},      {"ep14_1", 53},
                                                     {"ep17_1", 59},  {"epRS1", 61},      {"epRS2", 62},
                                                     {"r_completion", 69}, {"ep_ed", 70}, {"ep_usr", 71},
                                                     {"r_editor", 72}};
  for (auto [name, index] : indices) EXPECT_EQ(d.Find("ROOM", name), index) << name;
  for (uint32_t i = 0; i < 73; ++i) {
    auto r = d.Record<R::Room>(d.Entry("ROOM", i));
    EXPECT_EQ(r.speed, 30);
    EXPECT_EQ(r.width, 2048);
    EXPECT_EQ(r.height, 2048);
  }

  auto title = d.Record<R::Room>(d.Entry("ROOM", 0));
  EXPECT_EQ(title.colour, 4194304u);
  EXPECT_NE(title.flags & R::kRoomFlagViews, 0u);
  // The view list starts with its count, so the offset of view 0 is 4 bytes in.
  auto view0 = d.Record<R::RoomView>(d.U32(title.viewsOffset + 4));
  EXPECT_EQ(view0.visible, 1u);
  EXPECT_EQ(view0.width, 800);
  EXPECT_EQ(view0.height, 432);
  EXPECT_EQ(view0.portWidth, 800);
  EXPECT_EQ(view0.portHeight, 432);
  EXPECT_EQ(view0.hborder, 32);
  EXPECT_EQ(view0.vspeed, -1);

  std::vector<std::string> names;
  auto placed = instancesOf(d, 0, &names);
  // Guards the loop below, which indexes four entries.
  ASSERT_EQ(placed.size(), 4u);
  const Placed title0[] = {{"fpsbtn", 0, 0, -1}, {"clrbtn", 768, 0, -1}, {"mouse", -16, -16, -1}, {"title2", 48, 64, -1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(placed[i].object, title0[i].object);
    EXPECT_EQ(placed[i].x, title0[i].x);
    EXPECT_EQ(placed[i].y, title0[i].y);
  }

  // Reusing names drops the strings behind the title room's result, so that result had to be
  // checked before this call.
  placed = instancesOf(d, 6, &names);
  ASSERT_GE(placed.size(), 2u);
  EXPECT_STREQ(placed[0].object, "cnt");
  EXPECT_STREQ(placed[1].object, "man");
  EXPECT_EQ(placed[1].x, 752);
  EXPECT_EQ(placed[1].y, 320);
  // The room data stores an index into the compiled-code table: 503 is the third creation code, as
  // they start at 501.
  EXPECT_EQ(placed[1].code, 503);
  EXPECT_STREQ(GameCode_Table()[503].name, "ksc_RoomCC_ep1_3_503_Create");

  auto completion = d.Record<R::Room>(d.Entry("ROOM", 69));
  EXPECT_EQ(completion.colour, 16777215u);
  auto editor = d.Record<R::Room>(d.Entry("ROOM", 72));
  EXPECT_EQ(editor.colour, 6269290u);
  placed = instancesOf(d, 72, &names);
  int walls = 0;
  // Wrapping the pointer in std::string compares the characters and not the addresses; each match
  // adds 1.
  for (const Placed& p : placed) walls += std::string(p.object) == "e_wallp";
  EXPECT_EQ(walls, 85);
  placed = instancesOf(d, 70, &names);
  walls = 0;
  for (const Placed& p : placed) walls += std::string(p.object) == "wall";
  EXPECT_EQ(walls, 84);
  EXPECT_STREQ(placed[0].object, "cnt");
}

// Collects the creation codes room by room, in placement order within a room, and expects 501 to
// 573 with no gap or repeat. Adding or moving an instance that has a creation code therefore
// shifts the numbers after it.
TEST(GameData, CreationCodesRunFrom501To573InRoomOrder) {
  Data d;
  std::vector<int32_t> codes;
  std::vector<std::string> names;
  for (uint32_t room = 0; room < 73; ++room)
    for (const Placed& p : instancesOf(d, room, &names))
      if (p.code >= 0) codes.push_back(p.code);
  ASSERT_EQ(codes.size(), 73u);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 501 + static_cast<int32_t>(i));
}

// The table is laid out in three blocks: scripts at 0 to 66, events at 67 to 500 and creation
// codes at 501 to 573. The index bounds, the unique names and the three totals together prove
// this, since 67 + 434 + 73 fills all 574 places.
TEST(GameData, TheCodeTableNamesEveryEntryInCodeIndexOrder) {
  const SCompiledCode* table = GameCode_Table();
  std::set<std::string> seen;
  int scripts = 0, events = 0, creation = 0;
  for (int32_t i = 0; i < GameCode_Count(); ++i) {
    std::string name = table[i].name;
    // insert reports false in second when the name was already there, so a duplicate fails here.
    EXPECT_TRUE(seen.insert(name).second) << name;
    ASSERT_NE(table[i].function, nullptr) << name;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (name.rfind("ksc_Script_", 0) == 0) {
      EXPECT_LT(i, 67) << name;
      ++scripts;
    } else if (name.rfind("ksc_Object_", 0) == 0) {
      ++events;
    } else if (name.rfind("ksc_RoomCC_", 0) == 0) {
      EXPECT_GE(i, 501) << name;
      ++creation;
    }
  }
  EXPECT_EQ(scripts, 67);
  EXPECT_EQ(events, 434);
  EXPECT_EQ(creation, 73);
  // Index 67 is the first place after the scripts, so the events begin exactly here.
  EXPECT_STREQ(table[67].name, "ksc_Object_inp_Create_0");
  EXPECT_TRUE(seen.count("ksc_Object_title2_Other_62"));
  EXPECT_TRUE(seen.count("ksc_Object_GATE_P_Collision_81"));
  EXPECT_TRUE(seen.count("ksc_Object_cnt_KeyPress_8"));
  EXPECT_TRUE(seen.count("ksc_Script_findPath_square_Astar"));
}

// Drawing the pictures, adding the level layouts and writing the file again gives the same bytes as the program carries.
TEST(GameData, TheDataFileIsTheSameFromBuildToBuild) {
  const char* art = std::getenv("MKGAMEART");
  const char* mkdata = std::getenv("MKDATA");
  const char* mklevels = std::getenv("MKLEVELS");
  const char* source = std::getenv("KESTRUN_SOURCE");
  // The tools and the source folder come from the environment; without all four the test is
  // skipped and not failed.
  if (!art || !mkdata || !mklevels || !source) GTEST_SKIP() << "MKGAMEART, MKDATA, MKLEVELS or KESTRUN_SOURCE not set";
  TempDir dir;
  // The drawing tool is given this folder as its output place, so it is made first.
  ProcessResult mk = RunProgram("/bin/mkdir", {dir.file("art")}, dir.path());
  ASSERT_EQ(mk.exitCode, 0);
  ProcessResult drawn =
      RunProgram(art, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", dir.file("art")}, dir.path());
  ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
  // Writes the merged description into the temporary folder, leaving the source tree's game.json
  // as it is.
  ProcessResult merged = RunProgram(mklevels,
                                    {std::string(source) + "/Game/Data/game.json",
                                     std::string(source) + "/Game/Data/levels", dir.file("game.json")},
                                    dir.path());
  ASSERT_EQ(merged.exitCode, 0) << merged.out;
  // The art folder is not among the arguments; it lies beside the merged game.json under the name
  // art.
  ProcessResult written = RunProgram(mkdata, {dir.file("game.json"), dir.file("game.win")}, dir.path());
  ASSERT_EQ(written.exitCode, 0) << written.out;
  std::string bytes = ReadFileText(dir.file("game.win"));
  // Equal sizes must be settled first, because memcmp reads bytes.size() bytes from both sides and
  // a longer file would run past the carried data.
  ASSERT_EQ(bytes.size(), GameData_Size());
  EXPECT_EQ(std::memcmp(bytes.data(), GameData_Bytes(), bytes.size()), 0);
}

}  // namespace
