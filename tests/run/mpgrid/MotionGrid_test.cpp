// Motion-planning grids: creation and its checks, the table, cells and rectangles, routes with and
// without diagonal steps, drawing and the copy into a data-structure grid.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/world/Motion/MotionGrid.h"
#include "engine/world/Path/Path.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"

namespace {

using Point = std::pair<float, float>;

class MotionGridTest : public testing::Test {
 protected:
  void SetUp() override { Error_FreeState(); }
  void TearDown() override {
    MotionGrid_FreeAll();
    MotionGrid_SetDrawRoutine(nullptr);
    DS_FreeAll();
    Error_FreeState();
    Run_SetRoomChange(kRoomChangeNone);
  }
  // The last reported error ("" when none), clearing it.
  static std::string TakeError() {
    std::string shown = Error_LastShown() ? Error_LastShown() : "";
    Error_FreeState();
    return shown;
  }
  static std::vector<Point> Points(const CPath& path) {
    std::vector<Point> out;
    for (int32_t i = 0; i < path.GetNumber(); ++i) out.emplace_back(path.GetPoint(i).x, path.GetPoint(i).y);
    return out;
  }
  // Every cell of the grid in column order.
  static std::vector<int32_t> Cells(int32_t grid) {
    std::vector<int32_t> out;
    const CGrid* g = MotionGrid_Get(grid);
    for (int32_t i = 0; i < g->hcells; ++i)
      for (int32_t j = 0; j < g->vcells; ++j) out.push_back(g->GetCell(i, j));
    return out;
  }
};

TEST_F(MotionGridTest, CreateRefusesCellSizesAndCountsThatCannotWork) {
  struct Case {
    int32_t h, v, w, ht;
    const char* message;
  };
  const Case cases[] = {
      {4, 4, 0, 8, "mp_grid_create( ) error: Illegal cell size"},
      {4, 4, 8, -1, "mp_grid_create( ) error: Illegal cell size"},
      {-4, -4, 8, 8, "mp_grid_create( ) error: Illegal cell count"},
      {100000, 100000, 1, 1, "mp_grid_create( ) error: Illegal cell count"},
      {65536, 65536, 1, 1, "mp_grid_create( ) error: Illegal cell count"},  // h x v wraps to 0 in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MotionGrid_Create(0, 0, c.h, c.v, c.w, c.ht), -1);
    EXPECT_NE(TakeError().find(c.message), std::string::npos);
  }
  EXPECT_EQ(MotionGrid_Count(), 0);
  // A grid without cells is harmless: every position lies outside it.
  int32_t empty = MotionGrid_Create(0, 0, 0, 5, 8, 8);
  CPath path;
  EXPECT_FALSE(MotionGrid_FindPath(empty, &path, 0, 0, 0, 0, false));
  EXPECT_EQ(TakeError(), "");
}

TEST_F(MotionGridTest, TheTableReusesTheFirstEmptySlotAndIgnoresInvalidIndices) {
  int32_t a = MotionGrid_Create(0, 0, 2, 2, 8, 8);
  int32_t b = MotionGrid_Create(0, 0, 2, 2, 8, 8);
  int32_t c = MotionGrid_Create(0, 0, 2, 2, 8, 8);
  EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 1, 2}));
  MotionGrid_Destroy(b);
  MotionGrid_Destroy(b);
  MotionGrid_Destroy(7);
  EXPECT_EQ(MotionGrid_Get(b), nullptr);
  EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 8, 8), 1);
  EXPECT_EQ(MotionGrid_Count(), 3);
  for (int32_t bad : {-1, 3, 99}) {
    MotionGrid_AddCell(bad, 0, 0);
    MotionGrid_ClearAll(bad);
    MotionGrid_AddRectangle(bad, 0, 0, 100, 100);
    EXPECT_EQ(MotionGrid_GetCell(bad, 0, 0), -1);
    EXPECT_EQ(MotionGrid_AddInstance(bad, nullptr, false), 0);
  }
}

TEST_F(MotionGridTest, CellsAreSetClearedAndReadInsideTheGridOnly) {
  int32_t g = MotionGrid_Create(100, 50, 3, 2, 10, 20);
  MotionGrid_AddCell(g, 2, 1);
  MotionGrid_AddCell(g, 3, 0);  // outside: ignored
  MotionGrid_AddCell(g, -1, 0);
  EXPECT_EQ(Cells(g), std::vector<int32_t>({0, 0, 0, 0, 0, -1}));
  EXPECT_EQ(MotionGrid_GetCell(g, 3, 0), -1);
  EXPECT_EQ(MotionGrid_GetCell(g, 0, -1), -1);
  // Cell (i, j) is element i * v + j.
  EXPECT_EQ(MotionGrid_Get(g)->cells[2 * 2 + 1], -1);
  MotionGrid_ClearCell(g, 2, 1);
  MotionGrid_AddCell(g, 0, 0);
  MotionGrid_AddCell(g, 1, 1);
  MotionGrid_ClearAll(g);
  EXPECT_EQ(Cells(g), std::vector<int32_t>(6, 0));
}

TEST_F(MotionGridTest, RectanglesCoverTheirCellsClampedToTheGrid) {
  // 4 x 3 cells of 10 x 10 from (0, 0).
  struct Case {
    int32_t x1, y1, x2, y2;
    std::vector<int32_t> cells;  // column order
  };
  const Case cases[] = {
      {12, 5, 25, 14, {0, 0, 0, -1, -1, 0, -1, -1, 0, 0, 0, 0}},
      {25, 14, 12, 5, {0, 0, 0, -1, -1, 0, -1, -1, 0, 0, 0, 0}},   // corners in any order
      {-5, -9, 3, 3, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},       // -5 / 10 truncates to cell 0
      {-30, -30, 500, 500, std::vector<int32_t>(12, -1)},            // clamped to the grid
      {-30, 0, -12, 29, std::vector<int32_t>(12, 0)},                // wholly left of the grid
      {40, 0, 90, 29, std::vector<int32_t>(12, 0)},                  // wholly right of it
  };
  for (const Case& c : cases) {
    int32_t g = MotionGrid_Create(0, 0, 4, 3, 10, 10);
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1));
    MotionGrid_AddRectangle(g, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Cells(g), c.cells);
    MotionGrid_ClearRectangle(g, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Cells(g), std::vector<int32_t>(12, 0));
    MotionGrid_Destroy(g);
  }
}

TEST_F(MotionGridTest, StraightRoutesRunThroughCellCentresAndResetTheWave) {
  int32_t g = MotionGrid_Create(0, 0, 3, 3, 10, 10);
  CPath path;
  path.SetClosed(true);
  path.SetKind(CPath::kSmooth);
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 2, 3, 27, 28, false));
  // Cells (0, 1), (0, 2) and (1, 2), from the exact start to the exact goal.
  EXPECT_EQ(Points(path), (std::vector<Point>{{2, 3}, {5, 15}, {5, 25}, {15, 25}, {27, 28}}));
  EXPECT_FALSE(path.GetClosed());
  EXPECT_EQ(path.GetKind(), CPath::kStraight);
  for (int32_t i = 0; i < path.GetNumber(); ++i) EXPECT_EQ(path.GetPoint(i).speed, 100.0f);
  EXPECT_EQ(Cells(g), std::vector<int32_t>(9, 0));
  // Start and goal in one cell: the two points only.
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 11, 11, 18, 12, false));
  EXPECT_EQ(Points(path), (std::vector<Point>{{11, 11}, {18, 12}}));
}

TEST_F(MotionGridTest, RoutesGoAroundObstacles) {
  // 5 x 5 cells of 20 x 20 at (40, 60); a wall in column 2 with its gap at the bottom.
  int32_t g = MotionGrid_Create(40, 60, 5, 5, 20, 20);
  MotionGrid_AddRectangle(g, 80, 60, 99, 139);
  CPath path;
  for (bool diagonal : {false, true}) {
    SCOPED_TRACE(diagonal);
    ASSERT_TRUE(MotionGrid_FindPath(g, &path, 45, 65, 135, 65, diagonal));
    std::vector<Point> points = Points(path);
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front(), Point(45, 65));
    EXPECT_EQ(points.back(), Point(135, 65));
    bool passedGap = false;
    for (size_t k = 1; k + 1 < points.size(); ++k) {
      const CGrid* grid = MotionGrid_Get(g);
      int32_t i = grid->ColumnOf(static_cast<int64_t>(points[k].first));
      int32_t j = grid->RowOf(static_cast<int64_t>(points[k].second));
      EXPECT_EQ(MotionGrid_GetCell(g, i, j), 0) << "a centre in a blocked cell";
      passedGap = passedGap || (i == 2 && j == 4);
    }
    EXPECT_TRUE(passedGap);
    // Without diagonals the route takes 12 steps: 4 down, 4 across, 4 up; with them fewer.
    if (!diagonal) {
      EXPECT_EQ(points.size(), 13u);
    } else {
      EXPECT_LT(points.size(), 13u);
    }
  }
  // Closing the gap leaves no route, and the path as it was.
  MotionGrid_AddCell(g, 2, 4);
  std::vector<Point> before = Points(path);
  EXPECT_FALSE(MotionGrid_FindPath(g, &path, 45, 65, 135, 65, true));
  EXPECT_EQ(Points(path), before);
  EXPECT_EQ(MotionGrid_GetCell(g, 0, 0), 0);
}

TEST_F(MotionGridTest, DiagonalStepsNeedBothCellsBesideThemFree) {
  int32_t g = MotionGrid_Create(0, 0, 3, 3, 10, 10);
  CPath path;
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 5, 5, 25, 25, true));
  // The cell reached first in the wave wins: (2, 2) is entered from (1, 1), whose right and lower
  // neighbours were still free, and not from (1, 2) or (2, 1), reached in the same wave.
  EXPECT_EQ(Points(path), (std::vector<Point>{{5, 5}, {15, 15}, {25, 25}}));
  // Both cells beside the diagonal blocked: no corner cutting, so no route.
  MotionGrid_AddCell(g, 1, 0);
  MotionGrid_AddCell(g, 0, 1);
  EXPECT_FALSE(MotionGrid_FindPath(g, &path, 5, 5, 25, 25, true));
  // One of them free: around it.
  MotionGrid_ClearCell(g, 1, 0);
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 5, 5, 25, 25, true));
  EXPECT_EQ(Points(path), (std::vector<Point>{{5, 5}, {15, 5}, {25, 15}, {25, 25}}));
}

TEST_F(MotionGridTest, EndsOutsideTheAreaOrOnBlockedCellsFindNothing) {
  int32_t g = MotionGrid_Create(10, 10, 4, 4, 8, 8);  // area 10 .. 41 both ways
  MotionGrid_AddCell(g, 3, 3);
  CPath path;
  path.AddPoint(1, 2, 50);
  struct Case {
    int32_t xs, ys, xg, yg;
  };
  for (Case c : {Case{42, 10, 20, 20}, Case{10, 42, 20, 20}, Case{9, 20, 20, 20}, Case{20, 20, 42, 20},
                 Case{20, 20, 20, 9}, Case{40, 40, 12, 12}, Case{12, 12, 41, 41}}) {
    SCOPED_TRACE(std::to_string(c.xs) + "," + std::to_string(c.ys) + " -> " + std::to_string(c.xg));
    EXPECT_FALSE(MotionGrid_FindPath(g, &path, c.xs, c.ys, c.xg, c.yg, false));
    EXPECT_EQ(Points(path), (std::vector<Point>{{1, 2}}));
  }
  EXPECT_TRUE(MotionGrid_FindPath(g, &path, 41, 10, 10, 41, false));  // the last position inside
  EXPECT_FALSE(MotionGrid_FindPath(g, nullptr, 12, 12, 20, 20, false));
}

TEST_F(MotionGridTest, AWideWaveGrowsTheSharedQueueInOrder) {
  // From the centre with diagonals the wave front is a square ring of up to 8 r cells, beyond the
  // queue's first 4096 entries.
  int32_t g = MotionGrid_Create(0, 0, 1101, 1101, 1, 1);
  CPath path;
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 550, 550, 0, 0, true));
  ASSERT_EQ(path.GetNumber(), 551);  // start, 549 centres on the diagonal, goal
  for (int32_t k = 1; k < 550; ++k) EXPECT_EQ(path.GetPoint(k).x, 550 - k) << k;
  ASSERT_TRUE(MotionGrid_FindPath(g, &path, 0, 0, 1100, 0, false));
  EXPECT_EQ(path.GetNumber(), 1101);
  EXPECT_EQ(MotionGrid_GetCell(g, 1100, 1100), 0);
}

struct DrawCall {
  float x1, y1, x2, y2;
  int32_t colour;
};
std::vector<DrawCall> gDraws;

void recordDraw(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                bool outline) {
  EXPECT_FALSE(outline);
  EXPECT_TRUE(c1 == c2 && c2 == c3 && c3 == c4);
  gDraws.push_back({x1, y1, x2, y2, c1});
}

TEST_F(MotionGridTest, DrawFillsEveryCellColumnByColumn) {
  int32_t g = MotionGrid_Create(5, 7, 2, 2, 10, 20);
  MotionGrid_AddCell(g, 1, 0);
  gDraws.clear();
  MotionGrid_SetDrawRoutine(recordDraw);
  MotionGrid_Draw(g);
  ASSERT_EQ(gDraws.size(), 4u);
  const DrawCall want[] = {{5, 7, 15, 27, 32768}, {5, 27, 15, 47, 32768}, {15, 7, 25, 27, 255}, {15, 27, 25, 47, 32768}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(gDraws[k].x1, want[k].x1) << k;
    EXPECT_EQ(gDraws[k].y1, want[k].y1) << k;
    EXPECT_EQ(gDraws[k].x2, want[k].x2) << k;
    EXPECT_EQ(gDraws[k].y2, want[k].y2) << k;
    EXPECT_EQ(gDraws[k].colour, want[k].colour) << k;
  }
  MotionGrid_Draw(9);
  EXPECT_EQ(gDraws.size(), 4u);
}

TEST_F(MotionGridTest, CopyToADataStructureGridChecksBothGridsAndTheSize) {
  int32_t g = MotionGrid_Create(0, 0, 3, 2, 4, 4);
  MotionGrid_AddCell(g, 2, 0);
  MotionGrid_AddCell(g, 0, 1);
  int32_t wrong = DS_GridCreate(2, 3);
  MotionGrid_ToDSGrid(g, wrong);
  EXPECT_NE(TakeError().find("Error, grid sizes do not match (mp_grid_to_ds_grid) "), std::string::npos);
  EXPECT_EQ(DS_GridAt(wrong)->GetCell(0, 1)->value.real, 0.0);
  int32_t missing = wrong + 5;
  MotionGrid_ToDSGrid(g, missing);
  EXPECT_NE(TakeError().find("Invalid source or destination grid"), std::string::npos);
  MotionGrid_ToDSGrid(g + 1, wrong);
  EXPECT_NE(TakeError().find("Invalid source or destination grid"), std::string::npos);
  int32_t target = DS_GridCreate(3, 2);
  SValue text{};
  Value_SetString(&text, "old");
  DS_GridAt(target)->SetCell(1, 1, &text);
  Value_Free(&text);
  MotionGrid_ToDSGrid(g, target);
  EXPECT_EQ(TakeError(), "");
  const CDS_Grid* copy = DS_GridAt(target);
  const double want[2][3] = {{0, 0, -1}, {-1, 0, 0}};
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(Value_Kind(copy->GetCell(i, j)), KIND_REAL);
      EXPECT_EQ(copy->GetCell(i, j)->value.real, want[j][i]) << i << "," << j;
    }
  }
}

}  // namespace
