/*
 * Exercises the global table of paths, filled both by run-time calls and by a load from game data.
 * The fixture gives each test an empty table, so indices and default names start from 0. For the
 * load tests, PathFile assembles a small data file in memory; install hands its bytes to the
 * loader, chunk says where the payload lies, and Path_Load needs both. The damage cases overwrite
 * chosen fields of a good file, then expect the load to fail and leave the table empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/world/Path/Path.h"
#include "engine/run/FrameLoop/Run_Load.h"

namespace {

// Every test starts and ends with an empty table and no loaded data.
class PathTable : public testing::Test {
 protected:
  void SetUp() override { Path_Init(); }
  void TearDown() override {
    Path_Free();
    Runner_UnloadGame();
  }
};

TEST_F(PathTable, AddFindNameAndDelete) {
  EXPECT_EQ(Path_Add(), 0);
  EXPECT_EQ(Path_Add(), 1);
  EXPECT_STREQ(Path_GetName(0), "__newpath0");
  EXPECT_STREQ(Path_GetName(1), "__newpath1");
  EXPECT_EQ(Path_Find("__newpath1"), 1);
  // Names are compared with their case, so the upper-case spelling finds nothing.
  EXPECT_EQ(Path_Find("__NEWPATH1"), -1);
  EXPECT_EQ(Path_Find(nullptr), -1);
  // Two paths exist here, so 2 is the first index past the end.
  for (int bad : {-1, 2, 1000}) {
    EXPECT_FALSE(Path_Exists(bad)) << bad;
    EXPECT_EQ(Path_Get(bad), nullptr) << bad;
    EXPECT_STREQ(Path_GetName(bad), "<undefined>") << bad;
    EXPECT_FALSE(Path_Delete(bad)) << bad;
  }
  CPath* fresh = Path_Get(0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->GetClosed());
  EXPECT_EQ(fresh->GetPrecision(), 4);

  EXPECT_TRUE(Path_Delete(0));
  EXPECT_FALSE(Path_Exists(0));
  EXPECT_FALSE(Path_Delete(0));
  EXPECT_STREQ(Path_GetName(0), "<undefined>");
  EXPECT_EQ(Path_Find("__newpath0"), -1);
  // Deleted slots are not reused: the next path is appended and named by its own index.
  EXPECT_EQ(Path_Add(), 2);
  EXPECT_STREQ(Path_GetName(2), "__newpath2");
  // The count covers slots, the emptied one included: three added and one deleted still gives 3.
  EXPECT_EQ(Path_Count(), 3);
  // Unlike single deletions, freeing the table restarts the numbering at 0.
  Path_Free();
  EXPECT_EQ(Path_Count(), 0);
  EXPECT_EQ(Path_Add(), 0);
}

TEST_F(PathTable, DuplicateAndAssign) {
  int a = Path_Add();
  Path_Get(a)->AddPoint(1, 2, 3);
  Path_Get(a)->AddPoint(4, 6, 5);
  Path_Get(a)->SetClosed(false);
  EXPECT_EQ(Path_Duplicate(-1), -1);
  EXPECT_EQ(Path_Duplicate(7), -1);
  int copy = Path_Duplicate(a);
  ASSERT_EQ(copy, 1);
  EXPECT_STREQ(Path_GetName(copy), "__newpath1");
  EXPECT_EQ(Path_Get(copy)->GetNumber(), 2);
  EXPECT_FALSE(Path_Get(copy)->GetClosed());
  // The step from (1, 2) to (4, 6) is 3 by 4, so 5 long; a copy that had lost the open flag would
  // measure 10 with the way back.
  EXPECT_FLOAT_EQ(Path_Get(copy)->GetLength(), 5);

  int b = Path_Add();
  EXPECT_FALSE(Path_Assign(b, 9));
  EXPECT_FALSE(Path_Assign(9, a));
  EXPECT_FALSE(Path_Assign(-1, a));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Path_Assign(a, a));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: Can not assign a path to itself!"), std::string::npos) << out;
  EXPECT_TRUE(Path_Assign(b, a));
  EXPECT_EQ(Path_Get(b)->GetNumber(), 2);
  // Assignment replaces the contents and leaves the destination's own name alone.
  EXPECT_STREQ(Path_GetName(b), "__newpath2");

  // An emptied destination slot receives a new path; its name stays unset.
  ASSERT_TRUE(Path_Delete(b));
  EXPECT_TRUE(Path_Assign(b, a));
  ASSERT_TRUE(Path_Exists(b));
  EXPECT_EQ(Path_Get(b)->GetNumber(), 2);
  EXPECT_STREQ(Path_GetName(b), "");
  EXPECT_EQ(Path_Find(""), -1);
}

struct Point {
  float x, y, speed;
};

struct RecordDesc {
  const char* name;  // null: name offset 0
  uint32_t kind, closed, precision;
  std::vector<Point> points;
};

// A FORM file with one PATH chunk: the list, the records (null descriptions leave zero offsets), then the names.
class PathFile {
 public:
  // Offsets are not known until the records and names are placed, so their fields are written as 0
  // first and patched afterwards.
  explicit PathFile(const std::vector<const RecordDesc*>& records) {
    put("FORM", 0);
    put("PATH", 0);
    // Two tags with their sizes come first, so the list starts at byte 16, its offsets at 20.
    m_listAt = size();
    u32(static_cast<uint32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) u32(0);
    std::vector<std::pair<uint32_t, const char*>> names;
    for (size_t i = 0; i < records.size(); ++i) {
      const RecordDesc* r = records[i];
      if (!r) continue;
      patch(m_listAt + 4 + 4 * static_cast<uint32_t>(i), size());
      m_records.push_back(size());
      // The name offset is the first field of the record, so the current size is the place to
      // patch later; this must run before the fields are written.
      if (r->name) names.push_back({size(), r->name});
      // The header takes 20 bytes: name offset at 0, kind at 4, closed at 8, precision at 12 and
      // point count at 16. The damage cases rely on these positions. Points of 12 bytes follow.
      for (uint32_t v : {0u, r->kind, r->closed, r->precision, static_cast<uint32_t>(r->points.size())}) u32(v);
      for (const Point& p : r->points)
        for (float f : {p.x, p.y, p.speed}) f32(f);
    }
    for (auto& [field, name] : names) {
      u32(static_cast<uint32_t>(std::strlen(name)));
      // The offset stored in the record points at the characters, past the length written just
      // before.
      patch(field, size());
      for (const char* c = name; *c; ++c) m_bytes.push_back(static_cast<uint8_t>(*c));
      m_bytes.push_back(0);
    }
    finish();
  }

  uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
  uint32_t listAt() const { return m_listAt; }
  // Counts written records, not list slots: null descriptions are skipped, so with a null in slot
  // 1, slot 2 is record(1).
  uint32_t record(size_t i) const { return m_records[i]; }
  // Overwrites four bytes in place and never grows the file, so the field must already exist.
  void patch(uint32_t at, uint32_t value) { std::memcpy(m_bytes.data() + at, &value, 4); }
  // Appends raw bytes to the chunk (and so to the file).
  void append(const std::string& raw) {
    m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
    finish();
  }
  // Computed from the present size, so a chunk taken before append is too short and must be taken
  // again.
  DataChunk chunk() const {
    DataChunk c;
    std::memcpy(c.tag, "PATH", 4);
    c.offset = 16;
    c.size = size() - 16;
    return c;
  }
  // Hands the file to the loader as the loaded game data.
  void install() const { Runner_SetGameData(m_bytes.data(), m_bytes.size()); }

 private:
  void put(const char* tag, uint32_t value) {
    m_bytes.insert(m_bytes.end(), tag, tag + 4);
    u32(value);
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    m_bytes.insert(m_bytes.end(), b, b + 4);
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // Each size leaves out what precedes its payload: a file of 167 bytes stores 159 for FORM and
  // 151 for PATH.
  void finish() {
    patch(4, size() - 8);
    patch(12, size() - 16);
  }

  std::vector<uint8_t> m_bytes;
  uint32_t m_listAt = 0;
  std::vector<uint32_t> m_records;
};

const RecordDesc kLoop = {"pth_loop", 0, 1, 4, {{0, 0, 100}, {30, 0, 50}, {30, 40, 100}}};
const RecordDesc kCurve = {"pth_curve", 1, 0, 12, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}};

TEST_F(PathTable, LoadBuildsEveryRecordAndKeepsEmptySlots) {
  // Values outside the usual range: kind 7 loads as 0, closed 5 as true, and the precision is
  // clamped as unsigned to 8, where a signed reading of -1 would end at 0.
  RecordDesc odd = {"pth_odd", 7, 5, 0xFFFFFFFFu, {}};
  PathFile file({&kLoop, nullptr, &kCurve, &odd});
  file.install();
  Path_Add();  // replaced by the load
  ASSERT_TRUE(Path_Load(file.chunk())) << Loader_View().Error();
  ASSERT_EQ(Path_Count(), 4);
  EXPECT_FALSE(Path_Exists(1));
  EXPECT_STREQ(Path_GetName(0), "pth_loop");
  EXPECT_STREQ(Path_GetName(2), "pth_curve");
  EXPECT_EQ(Path_Find("pth_curve"), 2);
  EXPECT_EQ(Path_Find("__newpath0"), -1);

  const CPath* loop = Path_Get(0);
  EXPECT_EQ(loop->GetKind(), 0);
  EXPECT_TRUE(loop->GetClosed());
  EXPECT_EQ(loop->GetNumber(), 3);
  EXPECT_EQ(loop->GetComputedCount(), 4);
  // Sides of 30 and 40 plus the closing 50.
  EXPECT_FLOAT_EQ(loop->GetLength(), 120);
  EXPECT_FLOAT_EQ(loop->GetPoint(1).speed, 50);

  const CPath* curve = Path_Get(2);
  EXPECT_EQ(curve->GetKind(), 1);
  EXPECT_FALSE(curve->GetClosed());
  // A stored depth beyond 8 is held to 8.
  EXPECT_EQ(curve->GetPrecision(), 8);

  const CPath* oddPath = Path_Get(3);
  EXPECT_EQ(oddPath->GetKind(), 0);
  EXPECT_TRUE(oddPath->GetClosed());
  EXPECT_EQ(oddPath->GetPrecision(), 8);
  EXPECT_EQ(oddPath->GetNumber(), 0);

  // Run-time paths follow the loaded ones.
  EXPECT_EQ(Path_Add(), 4);
  EXPECT_STREQ(Path_GetName(4), "__newpath4");
}

TEST_F(PathTable, LoadOfAnEmptyChunkOrUnnamedRecord) {
  EXPECT_TRUE(Path_Load(DataChunk{}));
  EXPECT_EQ(Path_Count(), 0);
  RecordDesc unnamed = {nullptr, 0, 0, 4, {{1, 1, 100}}};
  PathFile file({&unnamed});
  file.install();
  ASSERT_TRUE(Path_Load(file.chunk()));
  ASSERT_TRUE(Path_Exists(0));
  EXPECT_STREQ(Path_GetName(0), "");
}

TEST_F(PathTable, DamagedChunkIsRefusedWithoutReadingOutside) {
  // Each damage function may patch the file, alter the chunk description, or both.
  struct Case {
    const char* name;
    void (*damage)(PathFile&, DataChunk&);
  } cases[] = {
      {"list count past its chunk", [](PathFile& f, DataChunk&) { f.patch(f.listAt(), 1000); }},
      {"chunk too small for its count", [](PathFile&, DataChunk& c) { c.size = 2; }},
      {"record outside the file", [](PathFile& f, DataChunk&) { f.patch(f.listAt() + 4, f.size() + 100); }},
      {"record cut by the end of the file", [](PathFile& f, DataChunk&) { f.patch(f.listAt() + 4, f.size() - 8); }},
      {"point count past the file", [](PathFile& f, DataChunk&) { f.patch(f.record(1) + 16, 100); }},
      {"huge point count", [](PathFile& f, DataChunk&) { f.patch(f.record(0) + 16, 0xFFFFFFFFu); }},
      {"name outside the file", [](PathFile& f, DataChunk&) { f.patch(f.record(1), f.size() + 4); }},
      {"name without its terminator",
       [](PathFile& f, DataChunk&) {
         // The name is pointed at three bytes that end the file, so a search for the terminator
         // would run past the data.
         uint32_t at = f.size();
         f.append("abc");
         f.patch(f.record(1), at);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathFile file({&kLoop, &kCurve});
    DataChunk chunk = file.chunk();
    c.damage(file, chunk);
    // Appending changes the file's size, so the chunk is taken again, except in the case whose
    // damage is the chunk size itself.
    if (chunk.size != 2) chunk = file.chunk();
    file.install();
    EXPECT_FALSE(Path_Load(chunk));
    EXPECT_FALSE(Loader_View().Ok());
    EXPECT_FALSE(Loader_View().Error().empty());
    EXPECT_EQ(Path_Count(), 0);
  }
  // A view that had already failed builds nothing.
  PathFile sound({&kLoop});
  sound.install();
  // The file is intact and the failure is recorded after install, so the view's state alone makes
  // this load fail.
  Loader_View().Fail("earlier chunk");
  EXPECT_FALSE(Path_Load(sound.chunk()));
  EXPECT_EQ(Path_Count(), 0);
}

}  // namespace
