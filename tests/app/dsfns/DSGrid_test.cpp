// The grid built-ins through the built-in table: sizes, cells and their console lines, the cell
// operations, regions, disks and grid regions at the edges and overlapping, sums, extremes and
// searches, sorting, shuffling, the text form, and the release-mode and compiled-code accessors.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/code/Code_Function.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "app/dsfns/DSFnsTestSupport.h"
#include "support/CaptureConsole.h"

namespace {

using namespace dsfnstest;

// Checks the grid built-ins by calling them by name and comparing what they return, store, log and
// report with values worked out beside each case. Make fills a grid through ds_grid_set and
// ExpectCells reads it back through ds_grid_get and the two size getters, so the operation under
// test runs between two other built-ins. Base gives cell (x, y) the value x + 10y, which names its
// position while the width is at most 10. Console lines such as "Grid 0" rely on handles starting
// again at 0 in each test. The grid checks switch is process state that some tests turn off, so
// TearDown turns it on again.
class DSGrid : public DSFamilyTest {
 protected:
  // The switch outlives a new registration of the family, so SetUp alone would not restore it. A
  // test that stops at a failed ASSERT while the checks are off still passes through here, and the
  // tests after it start with checked accessors.
  void TearDown() override {
    DS_SetGridChecks(true);
    DSFamilyTest::TearDown();
  }
  static double Cell(double g, double x, double y) { return Num("ds_grid_get", {Real(g), Real(x), Real(y)}); }
  // The value goes in as a whole SValue, so the same helper stores reals and texts. Coordinates
  // stay doubles to let a test pass fractions or positions outside the grid.
  static void Set(double g, double x, double y, SValue v) { Call("ds_grid_set", {Real(g), Real(x), Real(y), v}); }
  // A new w x h grid whose cell (x, y) holds f(x, y).
  static double Make(int w, int h, const std::function<double(int, int)>& f) {
    double g = Num("ds_grid_create", {Real(w), Real(h)});
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) Set(g, x, y, Real(f(x, y)));
    return g;
  }
  // For a 4 x 3 grid the bottom right cell (3, 2) holds 23. Swapped coordinates show up at once,
  // since (1, 2) holds 21 and (2, 1) holds 12.
  static double Base(int w, int h) {
    return Make(w, h, [](int x, int y) { return x + 10.0 * y; });
  }
  // Expects every cell of a grid to hold f(x, y).
  static void ExpectCells(double g, int w, int h, const std::function<double(int, int)>& f, const char* what) {
    // The sizes come first because a checked read outside the grid silently gives 0, so a grid
    // that is too small could pass where f is 0. A failed ASSERT leaves just this helper; the
    // calling test goes on.
    ASSERT_EQ(Num("ds_grid_width", {Real(g)}), w) << what;
    ASSERT_EQ(Num("ds_grid_height", {Real(g)}), h) << what;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) EXPECT_EQ(Cell(g, x, y), f(x, y)) << what << " at " << x << "," << y;
  }
};

TEST_F(DSGrid, SizesRoundAndKeepAZeroDimension) {
  struct Case {
    double w, h;
    double width, height;
  } cases[] = {{0, 5, 0, 5}, {5, 0, 5, 0}, {0, 0, 0, 0}, {2.5, 3.5, 2, 4}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    double g = Num("ds_grid_create", {Real(c.w), Real(c.h)});
    EXPECT_EQ(Num("ds_grid_width", {Real(g)}), c.width) << c.w << "x" << c.h;
    EXPECT_EQ(Num("ds_grid_height", {Real(g)}), c.height) << c.w << "x" << c.h;
  }
  // A grid without cells answers every operation as an empty one.
  double empty = 0;
  EXPECT_EQ(Cell(empty, 0, 0), 0);
  Call("ds_grid_set_region", {Real(empty), Real(0), Real(0), Real(9), Real(9), Real(1)});
  Call("ds_grid_set_disk", {Real(empty), Real(0), Real(0), Real(3), Real(1)});
  Call("ds_grid_shuffle", {Real(empty)});
  Call("ds_grid_sort", {Real(empty), Real(0), Real(1)});
  EXPECT_EQ(Num("ds_grid_get_sum", {Real(empty), Real(0), Real(0), Real(9), Real(9)}), 0);
  // A search without a hit gives -1 for the position, since 0 is a valid column. The sum has no
  // such marker and gives 0.
  EXPECT_EQ(Num("ds_grid_value_x", {Real(empty), Real(0), Real(0), Real(9), Real(9), Real(0)}), -1);
  EXPECT_TRUE(NothingReported());
}

// A negative size, or more cells than any block can hold, makes no grid: a run-time error and -1, and the
// game goes on. A resize to such a size leaves the grid as it was.
TEST_F(DSGrid, SizesNoMemoryCanHoldAreRefused) {
  struct Case {
    double w, h;
  } cases[] = {{-5, 7}, {7, -5}, {-1, -1}, {100000, 100000}, {65536, 65536}, {1e12, 1}, {2, 1e9}};
  for (const Case& c : cases) {
    EXPECT_EQ(Num("ds_grid_create", {Real(c.w), Real(c.h)}), -1) << c.w << "x" << c.h;
    EXPECT_TRUE(Reported("ds_grid_create: Illegal size", false)) << c.w << "x" << c.h;
  }
  // The entry that takes ints directly applies the same limit and reports under the name of the
  // built-in.
  EXPECT_EQ(F_DsGridCreate_Direct(-5, 7), -1);
  EXPECT_TRUE(Reported("ds_grid_create: Illegal size", false));
  double g = Base(3, 2);
  Call("ds_grid_resize", {Real(g), Real(100000), Real(100000)});
  EXPECT_TRUE(Reported("ds_grid_resize: Illegal size", false));
  // Checking the cells as well as the size shows that the refusal comes before the old block is
  // touched.
  ExpectCells(g, 3, 2, [](int x, int y) { return x + 10.0 * y; }, "after a refused resize");
}

TEST_F(DSGrid, ResizeKeepsOverlappingCellsAndRefusesZero) {
  double g = Base(3, 3);
  Call("ds_grid_resize", {Real(g), Real(4), Real(2)});
  // From 3 x 3 to 4 x 2 the new column 3 is filled with 0 and row 2 is dropped. Cell (2, 1) keeps
  // 12, so cells are moved by coordinate: a plain resize of the block would shift row 1 by one
  // cell.
  ExpectCells(g, 4, 2, [](int x, int y) { return x < 3 ? x + 10.0 * y : 0.0; }, "grown and cut");
  // The zero test looks at the argument before rounding, so 0.4 gets by. The grid then ends as 0 x
  // 0 and not 0 x 5, unlike a grid created with one zero dimension.
  Call("ds_grid_resize", {Real(g), Real(0.4), Real(5)});  // passes the test, rounds to 0
  EXPECT_TRUE(NothingReported());
  EXPECT_EQ(Num("ds_grid_width", {Real(g)}), 0);
  EXPECT_EQ(Num("ds_grid_height", {Real(g)}), 0);
  Call("ds_grid_resize", {Real(g), Real(0), Real(5)});
  EXPECT_TRUE(Reported("Error: Can not resize a grid with a dimension of 0", true));
  // A negative size gets the zero-dimension error, whereas the oversized request in the test above
  // gets "Illegal size".
  Call("ds_grid_resize", {Real(g), Real(3), Real(-1)});
  EXPECT_TRUE(Reported("Error: Can not resize a grid with a dimension of 0", true));
  // This test has made a single grid, so g + 1 is a handle that does not exist.
  Call("ds_grid_resize", {Real(g + 1), Real(3), Real(3)});
  EXPECT_TRUE(Reported(kMissing, false));
}

TEST_F(DSGrid, CellsOutsideTheGridWriteTheConsoleLine) {
  double g = Num("ds_grid_create", {Real(3), Real(2)});
  // The capture has to start before the first write outside the grid, since the counts below cover
  // each line written from here on.
  CapturedLog log;
  Set(g, 2, 1, Text("v"));
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(2), Real(1)}), "v");
  Set(g, 3, 0, Real(1));
  // Outside the grid both the pre and the post form give 0 instead of the value passed in, and
  // each writes one line. With the plain set before them and the add after them that makes the
  // four lines expected.
  EXPECT_EQ(Num("ds_grid_set_pre", {Real(g), Real(-1), Real(0), Real(2)}), 0);
  EXPECT_EQ(Num("ds_grid_set_post", {Real(g), Real(0), Real(2), Real(2)}), 0);
  Call("ds_grid_add", {Real(g), Real(0), Real(9), Real(2)});
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n");
  EXPECT_EQ(log.lines[1], "Grid 0, index out of bounds writing [-1,0] - size is [3,2]\n");
  EXPECT_EQ(log.lines[3], "Grid 0, index out of bounds writing [0,9] - size is [3,2]\n");
  // Reading outside is silent.
  EXPECT_EQ(Cell(g, 5, 5), 0);
  EXPECT_EQ(Cell(g, -1, 0), 0);
  EXPECT_EQ(log.lines.size(), 4u);
  // The pre form gives back the new value, the post form the one it replaces: after 4 is stored,
  // storing 5 gives 4, and the read below finds 5.
  EXPECT_EQ(Num("ds_grid_set_pre", {Real(g), Real(0), Real(0), Real(4)}), 4);
  EXPECT_EQ(Num("ds_grid_set_post", {Real(g), Real(0), Real(0), Real(5)}), 4);
  EXPECT_EQ(Cell(g, 0.5, 0), 5);  // 0.5 rounds to 0
  EXPECT_EQ(Cell(g, 1.5, 0), 0);  // 1.5 rounds to 2
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSGrid, CellOperationsByKind) {
  // The joined text has 2500 characters, so the add must size its result from both operands and
  // cannot work in a short fixed buffer.
  std::string longA(1500, 'a'), longB(1000, 'b');
  struct Case {
    const char* op;
    SValue cell, value;
    SValue expected;
  } cases[] = {
      {"ds_grid_add", Real(2), Real(3), Real(5)},
      {"ds_grid_add", Text("ab"), Text("cd"), Text("abcd")},
      {"ds_grid_add", Text("ab"), Real(1), Real(1)},  // other pairs set
      {"ds_grid_add", Real(2), Text("x"), Text("x")},
      {"ds_grid_add", Text(longA.c_str()), Text(longB.c_str()), Text((longA + longB).c_str())},
      {"ds_grid_multiply", Real(2), Real(3), Real(6)},
      {"ds_grid_multiply", Text("ab"), Real(3), Text("ab")},  // other pairs stay
      {"ds_grid_multiply", Real(2), Text("x"), Real(2)},
  };
  double g = Num("ds_grid_create", {Real(1), Real(1)});
  for (Case& c : cases) {
    Set(g, 0, 0, c.cell);
    Call(c.op, {Real(g), Real(0), Real(0), c.value});
    // The call is kept in a variable because the kind has to be compared before the value: it
    // decides whether text() or real() is the one to read.
    Call got("ds_grid_get", {Real(g), Real(0), Real(0)});
    EXPECT_EQ(got.kind(), c.expected.kind) << c.op;
    if (c.expected.kind == KIND_STRING)
      EXPECT_EQ(got.text(), c.expected.value.text) << c.op;
    else
      EXPECT_EQ(got.real(), c.expected.value.real) << c.op;
    // The expected value is not handed to a built-in, unlike the cell and the operand, so its text
    // is released here.
    Value_Free(&c.expected);
  }
}

TEST_F(DSGrid, RegionOperationsClipAndOrderTheirCorners) {
  struct Case {
    const char* op;
    double x1, y1, x2, y2, v;
    // The covered box is written out by hand and not computed, so the test does not repeat the
    // clipping it checks. From (2, 9) to (9, 2) the corners are first ordered to 2..9 on both axes
    // and then cut to columns 2..3 and row 2. From 0.5 to 1.5 the columns round to 0..2.
    int cx0, cy0, cx1, cy1;  // the cells covered after clipping
  } cases[] = {
      {"ds_grid_set_region", 2, 1, 0, 0, 5, 0, 0, 2, 1},          {"ds_grid_add_region", -5, -5, 1, 0, 100, 0, 0, 1, 0},
      {"ds_grid_multiply_region", 3, 2, 3, 2, -1, 3, 2, 3, 2},    {"ds_grid_set_region", 2, 9, 9, 2, 7, 2, 2, 3, 2},
      {"ds_grid_add_region", 10, 10, 12, 12, 1, 1, 1, 0, 0},      {"ds_grid_multiply_region", 0.5, 0, 1.5, 2, 3, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    double g = Base(4, 3);
    Call(c.op, {Real(g), Real(c.x1), Real(c.y1), Real(c.x2), Real(c.y2), Real(c.v)});
    std::string op = c.op;
    auto expected = [&](int x, int y) {
      double old = x + 10.0 * y;
      // The case that lies wholly outside has the box 1, 1, 0, 0. With its start past its end each
      // cell fails this test and keeps its old value.
      if (x < c.cx0 || x > c.cx1 || y < c.cy0 || y > c.cy1) return old;
      if (op == "ds_grid_set_region") return c.v;
      return op == "ds_grid_add_region" ? old + c.v : old * c.v;
    };
    ExpectCells(g, 4, 3, expected, c.op);
    Call("ds_grid_destroy", {Real(g)});
  }
  double g = Base(2, 2);
  Call("ds_grid_clear", {Real(g), Text("c")});
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(1), Real(1)}), "c");
  // Adding a text joins it to cells that hold text. The region spans row 0 alone, so (1, 0)
  // becomes "c+" while (1, 1) stays "c".
  Call("ds_grid_add_region", {Real(g), Real(0), Real(0), Real(1), Real(0), Text("+")});
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(1), Real(0)}), "c+");
  EXPECT_EQ(Str("ds_grid_get", {Real(g), Real(1), Real(1)}), "c");
}

TEST_F(DSGrid, RegionSumsMeansAndExtremes) {
  double g = Base(4, 3);
  // Replaces the 11 at (1, 1). The 4 x 3 grid summed to 138, so the reals left are eleven cells
  // with the sum 127, and the mean divides by 11 and not by 12.
  Set(g, 1, 1, Text("s"));
  struct Case {
    double x1, y1, x2, y2;
    double sum, mean;
    // The first cell visited fixes the kind of an extreme, and cells of the other kind are passed
    // over. The region from (2, 1) to (1, 0) starts at (1, 0), a real, so the text at (1, 1) is
    // ignored and the result is 12 and 1. The region from (1, 1) starts on the text and gives "s"
    // for both, although it holds three reals.
    SValue max, min;
  } cases[] = {
      {0, 0, 3, 2, 127, 127.0 / 11, Real(23), Real(0)},
      {1, 1, 1, 1, 0, 0, Text("s"), Text("s")},  // only a string: no reals; extremes of its kind
      {2, 2, 9, 9, 45, 22.5, Real(23), Real(22)},
      {2, 1, 1, 0, 15, 5, Real(12), Real(1)},
      {1, 1, 2, 2, 55, 55.0 / 3, Text("s"), Text("s")},  // the first cell visited is the string
      {5, 5, 9, 9, 0, 0, Real(0), Real(0)},
  };
  for (Case& c : cases) {
    std::vector<SValue> area = {Real(c.x1), Real(c.y1), Real(c.x2), Real(c.y2)};
    // Takes the area by value and puts the handle in front, so the same four coordinates serve the
    // four calls below.
    auto args = [&](std::vector<SValue> a) {
      a.insert(a.begin(), Real(g));
      return a;
    };
    EXPECT_EQ(Num("ds_grid_get_sum", args(area)), c.sum) << c.x1 << "," << c.y1;
    EXPECT_DOUBLE_EQ(Num("ds_grid_get_mean", args(area)), c.mean) << c.x1 << "," << c.y1;
    const std::pair<const char*, SValue*> extremes[] = {{"ds_grid_get_max", &c.max}, {"ds_grid_get_min", &c.min}};
    for (const auto& [name, expected] : extremes) {
      Call got(name, args(area));
      ASSERT_EQ(got.kind(), expected->kind) << name << " " << c.x1 << "," << c.y1;
      if (expected->kind == KIND_STRING)
        EXPECT_EQ(got.text(), expected->value.text);
      else
        EXPECT_EQ(got.real(), expected->value.real) << name << " " << c.x1 << "," << c.y1;
    }
    // The expected extremes are compared here but not passed to a call, so their texts are freed
    // at the end of each round.
    Value_Free(&c.max);
    Value_Free(&c.min);
  }
}

TEST_F(DSGrid, DisksCoverCellsWithinTheRadius) {
  double ones = Make(3, 3, [](int, int) { return 1.0; });
  struct Case {
    double xm, ym, r;
    // A cell counts when its distance from the centre is at most the radius. Radius 1 at (1, 1)
    // takes the centre and its four neighbours; 1.5 also takes the corners at about 1.41. The
    // centre may lie between cells or outside: (2.5, 2.5) with 0.8 reaches (2, 2) at about 0.71,
    // and (-1, 1) with 1 reaches (0, 1). A negative or NaN radius covers nothing.
    double cells;
  } cases[] = {{1, 1, 1, 5},  {1, 1, 0.5, 1},  {1, 1, 1.5, 9},  {0, 0, 1, 3},    {2.5, 2.5, 0.8, 1},
               {10, 10, 1, 0}, {1, 1, -1, 0},  {1, 1, NAN, 0},  {-1, 1, 1, 1},   {1, 1, 100, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(Num("ds_grid_get_disk_sum", {Real(ones), Real(c.xm), Real(c.ym), Real(c.r)}), c.cells)
        << c.xm << "," << c.ym << " r " << c.r;
    double g = Make(3, 3, [](int, int) { return 2.0; });
    Call("ds_grid_add_disk", {Real(g), Real(c.xm), Real(c.ym), Real(c.r), Real(1)});
    Call("ds_grid_multiply_disk", {Real(g), Real(c.xm), Real(c.ym), Real(c.r), Real(10)});
    // Each covered cell goes from 2 to 3 to 30, a gain of 28 over the starting sum of 18. For five
    // cells that is 158. Multiplying before adding would give 21 per cell, so the total also
    // depends on the two calls running in this order.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(2), Real(2)}), 18 + 28 * c.cells);
    Call("ds_grid_set_disk", {Real(g), Real(c.xm), Real(c.ym), Real(c.r), Real(0)});
    // Covered cells are now 0 and the rest still hold 2, so five covered cells leave 2 * 4 = 8.
    EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(2), Real(2)}), 2 * (9 - c.cells));
    Call("ds_grid_destroy", {Real(g)});
  }
  double b = Base(3, 3);
  // The disk covers 1, 10, 11, 12 and 21: maximum 21, minimum 1, mean 55 / 5 = 11. The disks at
  // (9, 9) touch no cell and give 0, so the mean must not divide by its count of zero.
  EXPECT_EQ(Num("ds_grid_get_disk_max", {Real(b), Real(1), Real(1), Real(1)}), 21);
  EXPECT_EQ(Num("ds_grid_get_disk_min", {Real(b), Real(1), Real(1), Real(1)}), 1);
  EXPECT_EQ(Num("ds_grid_get_disk_mean", {Real(b), Real(1), Real(1), Real(1)}), 11);
  EXPECT_EQ(Num("ds_grid_get_disk_mean", {Real(b), Real(9), Real(9), Real(1)}), 0);
  EXPECT_EQ(Num("ds_grid_get_disk_max", {Real(b), Real(9), Real(9), Real(1)}), 0);
}

TEST_F(DSGrid, SearchesFindTheFirstCellColumnByColumn) {
  double g = Num("ds_grid_create", {Real(3), Real(3)});
  Set(g, 2, 0, Real(5));
  // Differs from 5 by less than the comparison tolerance, so it counts as a match. Searching for 5
  // finds (0, 1) before the exact 5 at (2, 0), because column 0 is finished before column 2 is
  // reached. A row by row search would give (2, 0).
  Set(g, 0, 1, Real(5.0000000001));
  Set(g, 1, 2, Text("t"));
  struct Case {
    const char* suffix;  // "" region, "disk_" disk
    std::vector<double> area;
    SValue v;
    // The position is -1, -1 when nothing matches. A disk of radius 0 still covers the cell at its
    // centre, which is how the last case finds the text at (1, 2).
    double exists, x, y;
  } cases[] = {
      {"", {0, 0, 2, 2}, Real(5), 1, 0, 1},  {"", {2, 2, 1, 0}, Real(5), 1, 2, 0},
      {"", {0, 0, 2, 2}, Text("t"), 1, 1, 2}, {"", {0, 0, 2, 2}, Real(6), 0, -1, -1},
      {"", {1, 1, 9, 9}, Real(5), 0, -1, -1}, {"disk_", {1, 1, 1}, Real(5), 1, 0, 1},
      {"disk_", {2, 0, 0.5}, Real(5), 1, 2, 0}, {"disk_", {1, 1, 0.9}, Real(5), 0, -1, -1},
      {"disk_", {1, 2, 0}, Text("t"), 1, 1, 2},
  };
  for (Case& c : cases) {
    auto args = [&]() {
      std::vector<SValue> a = {Real(g)};
      for (double d : c.area) a.push_back(Real(d));
      SValue v{};
      // Each of the three calls below gets an argument list of its own with its own copy of the
      // value. The original stays with the case and is freed once after them.
      Value_Copy(&v, &c.v);
      a.push_back(v);
      return a;
    };
    std::string base = std::string("ds_grid_value_") + c.suffix;
    EXPECT_EQ(Num((base + "exists").c_str(), args()), c.exists) << base << " " << c.area[0];
    EXPECT_EQ(Num((base + "x").c_str(), args()), c.x) << base << " " << c.area[0];
    EXPECT_EQ(Num((base + "y").c_str(), args()), c.y) << base << " " << c.area[0];
    Value_Free(&c.v);
  }
}

TEST_F(DSGrid, GridRegionsCopyOverlappingAreasWithoutSmearing) {
  auto base = [](int x, int y) { return x + 10.0 * y; };
  double down = Base(4, 4);
  // The arguments after the two handles are the source corners and then the position of the
  // target's top left cell. Source and target overlap here, so a copy from the top left would
  // write 0 into (1, 1) and then carry that 0 on to (2, 2), which has to receive 11.
  Call("ds_grid_set_grid_region", {Real(down), Real(down), Real(0), Real(0), Real(2), Real(2), Real(1), Real(1)});
  ExpectCells(down, 4, 4, [&](int x, int y) { return x >= 1 && y >= 1 ? base(x - 1, y - 1) : base(x, y); }, "down");
  double up = Base(4, 4);
  // The opposite shift, with the corners given in reverse. Starting from the bottom right would
  // now smear, so one fixed direction cannot satisfy both this case and the one above.
  Call("ds_grid_set_grid_region", {Real(up), Real(up), Real(3), Real(3), Real(1), Real(1), Real(0), Real(0)});
  ExpectCells(up, 4, 4, [&](int x, int y) { return x <= 2 && y <= 2 ? base(x + 1, y + 1) : base(x, y); }, "up");
  // A negative position moves the source corner instead.
  double src = Base(4, 4);
  double dest = Num("ds_grid_create", {Real(4), Real(4)});
  // Column 0 of the target takes source column 2, as the first two source columns would land at -2
  // and -1. Downwards the shift is one row: (0, 1) receives the source's (2, 0), which is 2, and
  // source row 3 falls off the bottom.
  Call("ds_grid_set_grid_region", {Real(dest), Real(src), Real(3), Real(3), Real(0), Real(0), Real(-2), Real(1)});
  ExpectCells(dest, 4, 4, [&](int x, int y) { return x <= 1 && y >= 1 ? base(x + 2, y - 1) : 0.0; }, "negative");
  // Adding a row onto itself one cell to the right reads each source cell before it changes.
  double row = Make(3, 1, [](int x, int) { return x == 0 ? 1.0 : x == 1 ? 2.0 : 4.0; });
  // The row 1, 2, 4 becomes 1, 2 + 1, 4 + 2. Going from left to right would add the new 3 to the
  // last cell and give 7 instead of 6.
  Call("ds_grid_add_grid_region", {Real(row), Real(row), Real(0), Real(0), Real(1), Real(0), Real(1), Real(0)});
  ExpectCells(row, 3, 1, [](int x, int) { return x == 0 ? 1.0 : x == 1 ? 3.0 : 6.0; }, "add onto itself");
  // The destination clips what lands outside it.
  double small = Make(2, 2, [](int, int) { return 1.0; });
  // Clipped twice: the source corner (9, 9) is cut to its 4 x 4 size, then the target keeps just
  // (1, 1). That cell is multiplied by the source's (0, 0), which is 0.
  Call("ds_grid_multiply_grid_region", {Real(small), Real(src), Real(0), Real(0), Real(9), Real(9), Real(1), Real(1)});
  ExpectCells(small, 2, 2, [](int x, int y) { return x == 1 && y == 1 ? 0.0 : 1.0; }, "clipped");
  Call("ds_grid_multiply_grid_region", {Real(small), Real(src), Real(1), Real(1), Real(1), Real(1), Real(0), Real(0)});
  EXPECT_EQ(Cell(small, 0, 0), 11);
  Call("ds_grid_set_grid_region", {Real(small), Real(99), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
  EXPECT_TRUE(Reported(kMissing, false));
}

TEST_F(DSGrid, SortIsStableInBothDirections) {
  // Column 0 holds the keys, column 1 the rows' original positions.
  auto sorted = [&](std::vector<SValue> keys, double ascending) {
    int n = static_cast<int>(keys.size());
    double g = Num("ds_grid_create", {Real(2), Real(n)});
    for (int y = 0; y < n; ++y) {
      Set(g, 0, y, keys[y]);
      Set(g, 1, y, Real(y));
    }
    Call("ds_grid_sort", {Real(g), Real(0), Real(ascending)});
    std::vector<double> order;
    // Column 1 travels with its key, so reading it back gives the original row numbers in their
    // sorted order.
    for (int y = 0; y < n; ++y) order.push_back(Cell(g, 1, y));
    Call("ds_grid_destroy", {Real(g)});
    return order;
  };
  // In ascending order texts come before reals. Descending order puts reals first: with 0.5, which
  // does not count as ascending here, the result is 2, 1, "b".
  EXPECT_EQ(sorted({Real(2), Text("b"), Real(1)}, 1), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(sorted({Real(2), Text("b"), Real(1)}, 0.5), (std::vector<double>{0, 2, 1}));
  EXPECT_EQ(sorted({Real(1), Real(0), Real(1), Real(0), Real(1)}, 1), (std::vector<double>{1, 3, 0, 2, 4}));
  // Equal keys keep their original order in this direction too: rows 0, 2, 4 and then 1, 3.
  // Reversing an ascending result would give 4, 2, 0, 3, 1.
  EXPECT_EQ(sorted({Real(1), Real(0), Real(1), Real(0), Real(1)}, 0), (std::vector<double>{0, 2, 4, 1, 3}));
  // NaN sorts after the other reals when ascending, so it has a fixed place and the comparison
  // stays consistent.
  EXPECT_EQ(sorted({Text("b"), Text("a"), Text("b"), Real(NAN), Real(-1)}, 1), (std::vector<double>{1, 0, 2, 4, 3}));
  EXPECT_EQ(sorted({Text("b"), Text("a"), Text("b"), Real(NAN), Real(-1)}, 0), (std::vector<double>{3, 4, 0, 2, 1}));

  // Only exactly three real arguments sort; the handle and the column are truncated.
  double g = Make(2, 3, [](int x, int y) { return x == 0 ? 3.0 - y : y; });
  Call("ds_grid_sort", {Real(g), Real(0)});
  Call("ds_grid_sort", {Real(g), Text("0"), Real(1)});
  Call("ds_grid_sort", {Real(g), Real(2), Real(1)});
  Call("ds_grid_sort", {Real(g), Real(-1), Real(1)});
  // Column 1 started as 0, 1, 2 and a sort by column 0 would reverse it. A 0 still on top shows
  // that none of the four calls above sorted.
  EXPECT_EQ(Cell(g, 1, 0), 0);
  // Rounding would turn both arguments into the next whole number and miss the grid; truncation
  // gives grid g and column 0.
  Call("ds_grid_sort", {Real(g + 0.9), Real(0.9), Real(1)});
  ExpectCells(g, 2, 3, [](int x, int y) { return x == 0 ? 1.0 + y : 2.0 - y; }, "sorted");
}

TEST_F(DSGrid, ShuffleMovesCellsOnlyAcrossRowsAndColumns) {
  // A fixed seed makes the order repeatable, so the check that something moved cannot fail by
  // chance from run to run.
  Random_SetSeed(99);
  double column = Base(1, 5);
  double row = Base(5, 1);
  Call("ds_grid_shuffle", {Real(column)});
  Call("ds_grid_shuffle", {Real(row)});
  ExpectCells(column, 1, 5, [](int x, int y) { return x + 10.0 * y; }, "1 x n");
  ExpectCells(row, 5, 1, [](int x, int y) { return x + 10.0 * y; }, "n x 1");
  double g = Base(3, 3);
  Call("ds_grid_shuffle", {Real(g)});
  std::vector<double> cells;
  bool moved = false;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      cells.push_back(Cell(g, x, y));
      moved = moved || cells.back() != x + 10.0 * y;
    }
  std::sort(cells.begin(), cells.end());
  // The sorted values must be the nine starting ones, which rules out a shuffle that loses or
  // doubles a cell.
  EXPECT_EQ(cells, (std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
  EXPECT_TRUE(moved);
}

TEST_F(DSGrid, TextFormWritesColumnByColumnAndCopiesTakeTheSize) {
  // This pattern, x * 10 + y, rises in column order, so the text should hold 0, 1, 2, 10, 11, 12
  // in turn.
  double g = Make(2, 3, [](int x, int y) { return x * 10.0 + y; });
  std::string text = Str("ds_grid_write", {Real(g)});
  // 601, width 2, height 3, then (0,0), (0,1), (0,2), (1,0): kind 0 and the double.
  EXPECT_EQ(text.substr(0, 24), "590200000200000003000000");
  EXPECT_EQ(text.substr(24, 24), "000000000000000000000000");             // 0
  EXPECT_EQ(text.substr(48, 24), "00000000000000000000F03F");             // 1
  // Offset 96 is the fourth cell. In row order the 10 of (1, 0) would already stand at offset 48.
  EXPECT_EQ(text.substr(96, 24), "000000000000000000002440");             // 10
  double back = Num("ds_grid_create", {Real(1), Real(1)});
  Call("ds_grid_read", {Real(back), Text(text.c_str())});
  ExpectCells(back, 2, 3, [](int x, int y) { return x * 10.0 + y; }, "read");
  Call("ds_grid_read", {Real(back), Text("6500000000000000")});  // a stack's text: nothing
  Call("ds_grid_read", {Real(back), Real(1)});
  EXPECT_EQ(Num("ds_grid_width", {Real(back)}), 2);
  double copy = Num("ds_grid_create", {Real(5), Real(5)});
  // The target's 5 x 5 size is dropped for the source's 2 x 3, so a copy can shrink a grid as well
  // as fill it.
  Call("ds_grid_copy", {Real(copy), Real(g)});
  ExpectCells(copy, 2, 3, [](int x, int y) { return x * 10.0 + y; }, "copy");
  Call("ds_grid_copy", {Real(copy), Real(42)});
  EXPECT_TRUE(Reported(kMissing, false));
  Call("ds_grid_destroy", {Real(copy)});
  Call("ds_grid_destroy", {Real(copy)});
  EXPECT_TRUE(Reported(kMissing, false));
}

TEST_F(DSGrid, ReleaseModeAccessorsStayInsideTheGrid) {
  double g = Base(3, 2);
  CapturedLog log;
  // From here a cell is found by its linear index x + y * width, checked against the block as a
  // whole and not against each dimension. In this 3 x 2 grid (3, 0) is index 3, the cell (0, 1),
  // while (3, 1) is index 6, one past the end.
  DS_SetGridChecks(false);
  EXPECT_EQ(Cell(g, 1, 1), 11);
  EXPECT_EQ(Cell(g, 3, 0), 10);  // an unchecked index runs on into the next row
  EXPECT_EQ(Cell(g, 3, 1), 0);   // past the block: real 0
  EXPECT_EQ(Cell(g, -1, 0), 0);
  EXPECT_EQ(Cell(g, 0, 1e300), 0);
  EXPECT_EQ(Cell(g + 5, 0, 0), 0);
  EXPECT_EQ(Num("ds_grid_get", {Text("0"), Real(0), Real(0)}), 0);
  // Here -1 + 1 * 3 gives 2, inside the block. The write at (7, 7) is index 28 and is dropped
  // without a line.
  Set(g, -1, 1, Real(99));  // linear cell 2: (2, 0)
  Set(g, 7, 7, Real(99));
  Set(g + 5, 0, 0, Real(99));
  EXPECT_EQ(Cell(g, 2, 0), 99);
  // The sum takes its region by coordinates and finds the 99 in place of the old 2 at (2, 0); the
  // other five cells are unchanged.
  EXPECT_EQ(Num("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(2), Real(1)}), 99 + 0 + 1 + 10 + 11 + 12);
  Call("ds_grid_get", {Real(g)});
  EXPECT_TRUE(NothingReported());
  EXPECT_TRUE(log.lines.empty());
  // The binding survives a new registration, and switching back restores the reports.
  Code_Function_Clear();
  InitDSFunctions();
  EXPECT_EQ(Cell(g + 5, 0, 0), 0);
  EXPECT_TRUE(NothingReported());
  DS_SetGridChecks(true);
  // The same read gave 10 in release mode. With checks on it is outside the grid and gives 0,
  // still silently; it is the write below that logs the one line.
  EXPECT_EQ(Cell(g, 3, 0), 0);
  Set(g, 3, 0, Real(1));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(Cell(g + 5, 0, 0), 0);
  EXPECT_TRUE(Reported(kMissing, false));
}

// The three-real form that compiled code calls for ds_grid_get of three locals, and its form for real
// arguments however they were pushed, give what the built-in gives wherever they answer, leave texts,
// fractions and missing grids to it, and exist only while the accessors are checked.
TEST_F(DSGrid, TheRealFormsOfTheCellReadGiveWhatTheBuiltInGives) {
  // Takes handle 0, so that g is not 0 and a form that ignored its handle would read the wrong
  // grid.
  double first = Base(1, 1);
  double g = Base(3, 2);
  Set(g, 2, 1, Text("t"));
  int32_t id = -1;
  ASSERT_TRUE(Code_Function_Resolve("ds_grid_get", &id));
  BuiltInThreeRealForm form = Code_Function_ThreeRealForm(id);
  ASSERT_NE(form, nullptr);
  struct Case {
    double grid, x, y;
    // False means the form declines and the caller must use the built-in. A position outside the
    // grid is still answered, with 0, because a checked read there is silent. Even -2147483648 is
    // answered, being whole and within int range, while 1e300 and NaN cannot be turned into an int
    // and are declined.
    bool answers;
  } cases[] = {{g, 1, 1, true},     {g, 0, 0, true},     {g, 2, 0, true},  {g, 3, 0, true},     {g, -1, 1, true},
               {g, 0, 2, true},     {g, 1, -1, true},    {first, 0, 0, true}, {g, 2, 1, false}, {g, 0.5, 1, false},
               {g, 1, 1.5, false},  {g + 0.5, 0, 0, false}, {g + 5, 0, 0, false}, {-1, 0, 0, false}, {g, 1e300, 0, false},
               {g, -2147483648.0, 0, true}, {std::nan(""), 0, 0, false}, {g, 0, std::nan(""), false}};
  for (const Case& c : cases) {
    // No cell of these grids holds -7, so finding it afterwards proves that a declining form left
    // the output alone.
    double out = -7;
    bool answered = form(&out, c.grid, c.x, c.y);
    EXPECT_EQ(answered, c.answers) << c.grid << " " << c.x << " " << c.y;
    if (answered) EXPECT_EQ(out, Cell(c.grid, c.x, c.y)) << c.grid << " " << c.x << " " << c.y;
    else EXPECT_EQ(out, -7);
    SValue reals[3] = {Real(c.grid), Real(c.x), Real(c.y)};
    double byReals = -7;
    EXPECT_EQ(Code_Function_RealsForm(id)(&byReals, 3, reals), answered) << c.grid << " " << c.x << " " << c.y;
    EXPECT_EQ(byReals, out);
  }
  DS_SetGridChecks(false);
  // The forms implement checked reads. At (3, 0) they give 0 where the release-mode built-in gives
  // 10, so with the checks off a lookup must yield null. Callers have to handle that and look the
  // form up again after a switch.
  EXPECT_EQ(Code_Function_ThreeRealForm(id), nullptr);
  EXPECT_EQ(Code_Function_RealsForm(id), nullptr);
  DS_SetGridChecks(true);
  EXPECT_EQ(Code_Function_ThreeRealForm(id), form);
  EXPECT_NE(Code_Function_RealsForm(id), nullptr);
}

// The four-real form of ds_grid_set stores what the built-in stores (a real over a real or a text) and
// leaves cells outside the grid (and their console line), fractions and missing grids to it.
TEST_F(DSGrid, TheFourRealFormOfTheCellStoreStoresWhatTheBuiltInStores) {
  double g = Base(3, 2);
  Set(g, 2, 1, Text("t"));
  int32_t id = -1;
  ASSERT_TRUE(Code_Function_Resolve("ds_grid_set", &id));
  BuiltInFourRealForm form = Code_Function_FourRealForm(id);
  ASSERT_NE(form, nullptr);
  struct Case {
    double grid, x, y;
    // Cells outside are declined here although the read form answers them: a write there owes a
    // console line, and the built-in has to produce it. The text at (2, 1) is no obstacle to a
    // store, as it is simply replaced.
    bool answers;
  } cases[] = {{g, 1, 1, true},  {g, 2, 1, true},   {g, 0, 0, true},     {g, 3, 0, false},  {g, -1, 1, false},
               {g, 0, 2, false}, {g, 0.5, 0, false}, {g + 5, 0, 0, false}, {-1, 0, 0, false}};
  for (const Case& c : cases) {
    double out = -7;
    EXPECT_EQ(form(&out, c.grid, c.x, c.y, 42.5), c.answers) << c.grid << " " << c.x << " " << c.y;
    // An answered store gives 0, and a declined one leaves the marker.
    EXPECT_EQ(out, c.answers ? 0 : -7);
  }
  auto stored = [](int x, int y) { return (x == 1 && y == 1) || (x == 2 && y == 1) || (x == 0 && y == 0); };
  // Covers the whole grid, so it also shows that the declined cases wrote nowhere.
  ExpectCells(g, 3, 2, [&](int x, int y) { return stored(x, y) ? 42.5 : x + 10.0 * y; }, "after the form's stores");
  DS_SetGridChecks(false);
  EXPECT_EQ(Code_Function_FourRealForm(id), nullptr);
  DS_SetGridChecks(true);
  EXPECT_EQ(Code_Function_FourRealForm(id), form);
}

TEST_F(DSGrid, CompiledCodeEntriesNeverGiveAMissingCell) {
  CapturedLog log;
  // These entries take the handle and the coordinates as ints, with no rounding. The two grids get
  // handles 0 and 1, which the log lines below name.
  int32_t g = F_DsGridCreate_Direct(2, 2);
  int32_t empty = F_DsGridCreate_Direct(0, 4);
  SValue v = Real(7);
  F_DsGridSet_Direct(g, 1, 1, &v);
  F_DsGridSet_Direct(g, 2, 1, &v);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Grid 0, index out of bounds writing [2,1] - size is [2,2]\n");
  Set(g, 0, 0, Real(3));
  EXPECT_EQ(F_DsGridGet_Direct(g, 1, 1)->value.real, 7);
  // The entry returns a pointer to a cell, so it needs one even for a position outside: it logs
  // the read and gives the first cell, here 3. This differs from ds_grid_get, which gives 0 and
  // logs nothing.
  EXPECT_EQ(F_DsGridGet_Direct(g, 5, 0)->value.real, 3);  // outside: cell (0, 0)
  EXPECT_EQ(log.lines.back(), "Grid 0, index out of bounds reading [5,0] - size is [2,2]\n");
  // A 0 x 4 grid has no first cell to fall back on. The pointer is still not null and leads to a
  // real 0, so callers can read through it without a test.
  SValue* none = F_DsGridGet_Direct(empty, 0, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->kind, static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(none->value.real, 0);
  EXPECT_EQ(log.lines.back(), "Grid 1, index out of bounds reading [0,0] - size is [0,4]\n");
  EXPECT_TRUE(NothingReported());
  // A missing grid is reported as an error, where a position outside an existing grid just writes
  // a log line. The result is again a readable 0.
  SValue* missing = F_DsGridGet_Direct(9, 0, 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->value.real, 0);
  EXPECT_TRUE(Reported(kMissing, false));
  F_DsGridSet_Direct(9, 0, 0, &v);
  EXPECT_TRUE(Reported(kMissing, false));
}

}  // namespace
