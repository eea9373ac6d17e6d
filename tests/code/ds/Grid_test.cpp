// Grids: cell operations, rectangles, disks, regions copied between and within grids, statistics,
// searches, sorting, shuffling and resizing.
#include <algorithm>
#include <cmath>

#include "DSTestSupport.h"
#include "engine/core/Base/Random.h"
#include "engine/core/DataStructures/DS_Grid.h"

namespace {

using DSGrid = DSTest;

// A grid whose cell (x, y) holds the real 10 * x + y.
void numberCells(CDS_Grid& g) {
  // The number tells where a cell came from while the height is at most 10: 21 can only be column
  // 2, row 1.
  for (int32_t x = 0; x < g.width; ++x)
    for (int32_t y = 0; y < g.height; ++y) {
      Val v(10.0 * x + y);
      g.SetCell(x, y, v.get());
    }
}

// A cell outside the grid or of another kind fails the test through realOf, so callers needn't
// check first.
double cellReal(const CDS_Grid& g, int32_t x, int32_t y) { return realOf(g.GetCell(x, y)); }

// The cells of a grid as a picture, one string per row: a real as its number, a string in quotes.
std::vector<std::string> picture(const CDS_Grid& g) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < g.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < g.width; ++x) {
      const SValue* c = g.GetCell(x, y);
      char piece[64];
      // Whatever is not a string is printed through its real, so a picture suits grids of reals
      // and strings only. Each piece ends in a space, which is why the expected rows do too.
      if (Value_Kind(c) == KIND_STRING)
        std::snprintf(piece, sizeof piece, "'%s' ", c->value.text ? c->value.text : "");
      else
        std::snprintf(piece, sizeof piece, "%g ", c->value.real);
      row += piece;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(DSGrid, CellsAreStoredRowByRow) {
  CDS_Grid g(3, 2);
  numberCells(g);
  const double expected[] = {0, 10, 20, 1, 11, 21};
  // Cell (x, y) lies at y * width + x: with width 3, cell (0, 1) is at index 3 and holds 1, while
  // index 1 is cell (1, 0) with 10.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(realOf(&g.cells[i]), expected[i]);
  EXPECT_EQ(g.GetCell(3, 0), nullptr);
  EXPECT_EQ(g.GetCell(0, -1), nullptr);
  Val v(1.0);
  EXPECT_FALSE(g.SetCell(0, 2, v.get()));
}

// Adding joins two strings or sums two reals; when the kinds differ, the value replaces the cell.
// Multiplying changes only a real by a real, and an unknown op leaves the cell alone.
TEST_F(DSGrid, CombineValues) {
  struct Case {
    const char* name;
    int32_t op;
    // Each row builds its operands through plain function pointers, so every case starts with
    // fresh values and no text is shared between rows.
    void (*cell)(SValue*);
    void (*value)(SValue*);
    const char* text;  // expected text, or null for a real
    double real;
  } cases[] = {
      {"set", DS_GRID_SET, [](SValue* c) { Value_SetReal(c, 1); }, [](SValue* v) { Value_SetString(v, "s"); }, "s", 0},
      {"add reals", DS_GRID_ADD, [](SValue* c) { Value_SetReal(c, 1); }, [](SValue* v) { Value_SetReal(v, 2); },
       nullptr, 3},
      {"add strings", DS_GRID_ADD, [](SValue* c) { Value_SetString(c, "a"); },
       [](SValue* v) { Value_SetString(v, "b"); }, "ab", 0},
      {"add no text", DS_GRID_ADD, [](SValue* c) { Value_SetString(c, nullptr); },
       [](SValue* v) { Value_SetString(v, "b"); }, "b", 0},
      {"add real to string", DS_GRID_ADD, [](SValue* c) { Value_SetString(c, "a"); },
       [](SValue* v) { Value_SetReal(v, 2); }, nullptr, 2},
      {"add string to real", DS_GRID_ADD, [](SValue* c) { Value_SetReal(c, 2); },
       [](SValue* v) { Value_SetString(v, "a"); }, "a", 0},
      {"multiply reals", DS_GRID_MULTIPLY, [](SValue* c) { Value_SetReal(c, 3); },
       [](SValue* v) { Value_SetReal(v, 4); }, nullptr, 12},
      {"multiply string", DS_GRID_MULTIPLY, [](SValue* c) { Value_SetString(c, "a"); },
       [](SValue* v) { Value_SetReal(v, 4); }, "a", 0},
      {"unknown op", 9, [](SValue* c) { Value_SetReal(c, 3); }, [](SValue* v) { Value_SetReal(v, 4); }, nullptr, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Val cell, value;
    k.cell(cell.p());
    k.value(value.p());
    DS_CombineValues(k.op, cell.p(), value.get());
    if (k.text)
      EXPECT_EQ(textOf(cell.get()), k.text);
    else
      EXPECT_EQ(realOf(cell.get()), k.real);
  }
  // Cell and value are the same object here, so the old text must stay readable until the result
  // has been built, for both adding and setting.
  Val self("ab");
  DS_CombineValues(DS_GRID_ADD, self.p(), self.get());
  EXPECT_EQ(textOf(self.get()), "abab");
  DS_CombineValues(DS_GRID_SET, self.p(), self.get());
  EXPECT_EQ(textOf(self.get()), "abab");
  std::string longText(3000, 'x');
  Val big(longText.c_str());
  DS_CombineValues(DS_GRID_ADD, big.p(), big.get());
  EXPECT_EQ(textOf(big.get()).size(), 6000u);  // no 1023-byte cut
}

// Regions, disks and grid regions of plain values over grids that hold no block combine each cell as
// DS_CombineValues does, for every op and every pair of plain kinds, marks included.
TEST_F(DSGrid, PlainAreasCombineAsSingleCellsDo) {
  // Kind 4 is a real with an ownership mark in its kind bits, to show whether an op keeps,
  // replaces or drops the mark.
  auto plain = [](int k, SValue* v) {
    switch (k) {
      case 0: Value_SetReal(v, 6); break;
      case 1: Value_SetInt64(v, 7); break;
      case 2: Value_SetInt32(v, 8); break;
      case 3: Value_SetPtr(v, reinterpret_cast<void*>(uintptr_t{0x1230})); break;
      default: Value_SetReal(v, 9); v->kind |= VALUE_FLAG_DS_MAP; break;
    }
  };
  for (int32_t op : {int32_t{DS_GRID_SET}, int32_t{DS_GRID_ADD}, int32_t{DS_GRID_MULTIPLY}, int32_t{9}}) {
    for (int c = 0; c < 5; ++c) {
      for (int v = 0; v < 5; ++v) {
        SCOPED_TRACE(testing::Message() << "op " << op << " cell " << c << " value " << v);
        SValue value{}, expected{};
        plain(v, &value);
        plain(c, &expected);
        // The single-cell result is the reference that the three area calls below must reproduce.
        DS_CombineValues(op, &expected, &value);
        for (int area = 0; area < 3; ++area) {
          CDS_Grid g(2, 1), source(1, 1);
          // Writing through the cell pointer goes past SetCell, which is fine for the grid's count
          // of block-holding cells only because these kinds hold no block.
          plain(c, g.GetCell(1, 0));
          *source.GetCell(0, 0) = value;
          if (area == 0) g.ApplyRegion(op, 1, 0, 1, 0, &value);
          // Radius 0.5 round (1, 0) reaches that cell alone, as (0, 0) is at distance 1. All three
          // calls therefore touch the same single cell.
          if (area == 1) g.ApplyDisk(op, 1, 0, 0.5, &value);
          if (area == 2) g.ApplyGridRegion(op, &source, 0, 0, 0, 0, 1, 0);
          // The whole kind is compared, marks included, and then the raw bits, so one check serves
          // reals, integers and pointers.
          EXPECT_EQ(g.GetCell(1, 0)->kind, expected.kind) << "area " << area;
          EXPECT_EQ(g.GetCell(1, 0)->value.bits, expected.value.bits) << "area " << area;
          EXPECT_EQ(realOf(g.GetCell(0, 0)), 0);
        }
      }
    }
  }
}

TEST_F(DSGrid, RegionsClipToTheGrid) {
  CDS_Grid g(4, 4);
  Val one(1.0);
  // Corners may come in any order and lie outside: x from 5 to -3 becomes 0 to 3, and y from 5 to
  // 1 becomes 1 to 3.
  g.ApplyRegion(DS_GRID_SET, 5, 5, -3, 1, one.get());
  std::vector<std::string> expected = {"0 0 0 0 ", "1 1 1 1 ", "1 1 1 1 ", "1 1 1 1 "};
  EXPECT_EQ(picture(g), expected);
  Val two(2.0);
  g.ApplyRegion(DS_GRID_MULTIPLY, 1, 2, 2, 3, two.get());
  g.ApplyRegion(DS_GRID_ADD, 0, 0, 0, 0, two.get());
  // This rectangle misses the grid altogether and must change nothing, rather than being pulled
  // onto the last cell.
  g.ApplyRegion(DS_GRID_ADD, 10, 10, 20, 20, two.get());
  expected = {"2 0 0 0 ", "1 1 1 1 ", "1 2 2 1 ", "1 2 2 1 "};
  EXPECT_EQ(picture(g), expected);

  // A value that is itself a cell changes as the column-by-column walk passes it.
  CDS_Grid h(2, 2);
  h.Clear(one.get());
  // The value is cell (0, 1). Column 0 becomes 1 + 1 = 2 in both rows, which turns the value
  // itself into 2, so column 1 becomes 1 + 2 = 3.
  h.ApplyRegion(DS_GRID_ADD, 0, 0, 1, 1, h.GetCell(0, 1));
  EXPECT_EQ(picture(h), (std::vector<std::string>{"2 3 ", "2 3 "}));
}

TEST_F(DSGrid, DisksCoverCellsWithinTheRadius) {
  struct Case {
    const char* name;
    // The edge counts as inside: with radius 1 the cells at distance exactly 1 are set, while the
    // corners at about 1.41 are not. Radius 1.5 does reach such a corner. A radius of 1e300, whose
    // square is beyond a double, covers everything, and a centre that is not a number covers
    // nothing.
    double xm, ym, r;
    std::vector<std::string> expected;
  } cases[] = {
      {"radius 0 on a cell", 1, 1, 0, {"0 0 0 ", "0 1 0 ", "0 0 0 "}},
      {"radius 0 between cells", 1.5, 1, 0, {"0 0 0 ", "0 0 0 ", "0 0 0 "}},
      {"radius 1", 1, 1, 1, {"0 1 0 ", "1 1 1 ", "0 1 0 "}},
      {"corner", 0, 0, 1.5, {"1 1 0 ", "1 1 0 ", "0 0 0 "}},
      {"outside", -5, -5, 2, {"0 0 0 ", "0 0 0 ", "0 0 0 "}},
      {"huge", 1, 1, 1e300, {"1 1 1 ", "1 1 1 ", "1 1 1 "}},
      {"not a number", NAN, 1, 1, {"0 0 0 ", "0 0 0 ", "0 0 0 "}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CDS_Grid g(3, 3);
    Val one(1.0);
    g.ApplyDisk(DS_GRID_SET, k.xm, k.ym, k.r, one.get());
    EXPECT_EQ(picture(g), k.expected);
  }
}

TEST_F(DSGrid, GridRegionCopiesAcrossGrids) {
  CDS_Grid source(3, 3), target(4, 2);
  numberCells(source);
  target.ApplyGridRegion(DS_GRID_SET, &source, 0, 0, 2, 2, 2, 0);  // cut at the right and bottom
  std::vector<std::string> expected = {"0 0 0 10 ", "0 0 1 11 "};
  EXPECT_EQ(picture(target), expected);
  // Source cell (1, 1) would land on (-1, -1) and is cut off, so only (2, 2), holding 22, arrives
  // at (0, 0), giving 0 + 22.
  target.ApplyGridRegion(DS_GRID_ADD, &source, 1, 1, 2, 2, -1, -1);  // negative corner: source shifts
  expected = {"22 0 0 10 ", "0 0 1 11 "};
  EXPECT_EQ(picture(target), expected);
  // A null source and a target corner beyond the width both leave the grid as it was.
  target.ApplyGridRegion(DS_GRID_SET, nullptr, 0, 0, 1, 1, 0, 0);
  target.ApplyGridRegion(DS_GRID_SET, &source, 0, 0, 1, 1, 10, 0);
  EXPECT_EQ(picture(target), expected);
}

TEST_F(DSGrid, ColumnsCopiedOntoThemselvesMoveRight) {
  CDS_Grid g(5, 1);
  numberCells(g);
  // Overlapping columns have to be read before they are overwritten: 20 goes to column 3, then 10
  // to column 2, then 0 to column 1. Copying from the left would spread the first 0 and give 0 0 0
  // 0 40.
  g.ApplyGridRegion(DS_GRID_SET, &g, 0, 0, 2, 0, 1, 0);
  EXPECT_EQ(picture(g), std::vector<std::string>{"0 0 10 20 40 "});
}

// Every overlapping self-copy gives what copying from an unchanged snapshot gives.
TEST_F(DSGrid, OverlappingSelfCopiesMatchCopiesFromASnapshot) {
  // The moves shift the overlap in different directions and also include swapped corners, a source
  // rectangle larger than the grid and negative target positions.
  struct Move {
    int32_t x1, y1, x2, y2, xpos, ypos;
  } moves[] = {
      {0, 0, 3, 3, 1, 1}, {1, 1, 4, 4, 0, 0}, {0, 1, 4, 3, 0, 0},  {0, 0, 4, 2, 0, 1},  {1, 0, 4, 4, 0, 1},
      {0, 1, 3, 4, 1, 0}, {2, 2, 0, 0, 2, 2}, {0, 0, 4, 4, -2, 1}, {0, 0, 4, 4, 2, -1}, {-3, -3, 9, 9, 1, 0},
  };
  for (int32_t op : {DS_GRID_SET, DS_GRID_ADD}) {
    for (const auto& m : moves) {
      SCOPED_TRACE(testing::Message() << "op " << op << " move " << m.x1 << "," << m.y1 << "," << m.x2 << "," << m.y2
                                      << " to " << m.xpos << "," << m.ypos);
      CDS_Grid g(5, 5), snapshot(5, 5), expected(5, 5);
      for (int32_t x = 0; x < 5; ++x)
        for (int32_t y = 0; y < 5; ++y) {
          char text[8];
          // Texts show which cells were joined, and in what order. Adding with a shift of (1, 1)
          // turns c2 into c2b1; had b1 been changed first, c2b1a0 would appear.
          std::snprintf(text, sizeof text, "%c%d", 'a' + x, y);
          Val v(text);
          g.SetCell(x, y, v.get());
        }
      // Both copies are taken before any op runs, so the reference result reads a source that
      // nothing writes to.
      snapshot.Copy(&g);
      expected.Copy(&g);
      expected.ApplyGridRegion(op, &snapshot, m.x1, m.y1, m.x2, m.y2, m.xpos, m.ypos);
      g.ApplyGridRegion(op, &g, m.x1, m.y1, m.x2, m.y2, m.xpos, m.ypos);
      EXPECT_EQ(picture(g), picture(expected));
    }
  }
}

TEST_F(DSGrid, SumsAndMeansCountOnlyPlainReals) {
  CDS_Grid g(3, 1);
  Val one(1.0), two(2.0), s("s"), out;
  g.SetCell(0, 0, one.get());
  g.SetCell(1, 0, two.get());
  g.SetCell(2, 0, s.get());
  // The string counts neither in the sum nor in the divisor: (1 + 2) / 2 is 1.5, where dividing by
  // three cells would give 1.
  g.GetMean(out.p(), 0, 0, 2, 0);
  EXPECT_EQ(realOf(out.get()), 1.5);
  g.GetSum(out.p(), 2, 0, 0, 0);
  EXPECT_EQ(realOf(out.get()), 3);
  // With no real in the region the mean is 0, not the result of dividing by zero.
  g.GetMean(out.p(), 2, 0, 2, 0);
  EXPECT_EQ(realOf(out.get()), 0);
  g.GetDiskSum(out.p(), 0.5, 0, 0.5);
  EXPECT_EQ(realOf(out.get()), 3);
  g.GetDiskMean(out.p(), 0, 0, 0);
  EXPECT_EQ(realOf(out.get()), 1);
  g.GetDiskMean(out.p(), 9, 9, 1);
  EXPECT_EQ(realOf(out.get()), 0);
}

TEST_F(DSGrid, MaxAndMinKeepTheFirstCellsKind) {
  CDS_Grid g(1, 3);
  Val b("b"), five(5.0), a("a");
  g.SetCell(0, 0, b.get());
  g.SetCell(0, 1, five.get());
  g.SetCell(0, 2, a.get());
  Val out;
  // The first cell visited sets the kind, and cells of the other kind are passed over: starting at
  // b, the 5 is ignored and a is the minimum. A region starting at the 5 ignores the a after it.
  g.GetMin(out.p(), 0, 0, 0, 2);
  EXPECT_EQ(textOf(out.get()), "a");
  Value_Free(out.p());
  g.GetMax(out.p(), 0, 0, 0, 2);
  EXPECT_EQ(textOf(out.get()), "b");
  Value_Free(out.p());
  g.GetMax(out.p(), 0, 1, 0, 2);
  EXPECT_EQ(realOf(out.get()), 5);
  Value_Free(out.p());
  g.GetDiskMin(out.p(), 0, 1, 1);
  EXPECT_EQ(textOf(out.get()), "a");
  Value_Free(out.p());
  g.GetDiskMax(out.p(), 0, 2, 0);
  EXPECT_EQ(textOf(out.get()), "a");
  Value_Free(out.p());
  Value_SetReal(out.p(), 77);
  g.GetMax(out.p(), 5, 5, 6, 6);  // no cell: out stays
  g.GetDiskMin(out.p(), 5, 5, 0);
  EXPECT_EQ(realOf(out.get()), 77);

  CDS_Grid prefixes(2, 1);
  Val ab("ab"), abc("abc");
  prefixes.SetCell(0, 0, abc.get());
  prefixes.SetCell(1, 0, ab.get());
  Val low;
  // When one text is the beginning of the other, the shorter is the smaller. The longer one comes
  // first here, so the search has to move on from its starting cell.
  prefixes.GetMin(low.p(), 0, 0, 1, 0);
  EXPECT_EQ(textOf(low.get()), "ab");
}

TEST_F(DSGrid, SearchesFindTheFirstCellInColumnOrder) {
  CDS_Grid g(3, 3);
  Val seven(7.0), out;
  g.SetCell(2, 0, seven.get());
  g.SetCell(1, 2, seven.get());
  // Column 1 is searched before column 2, so (1, 2) is found ahead of (2, 0); a search by rows
  // would find (2, 0) first.
  g.ValueX(out.p(), 0, 0, 2, 2, seven.get());
  EXPECT_EQ(realOf(out.get()), 1);
  g.ValueY(out.p(), 0, 0, 2, 2, seven.get());
  EXPECT_EQ(realOf(out.get()), 2);
  g.ValueExists(out.p(), 0, 0, 2, 2, seven.get());
  EXPECT_EQ(realOf(out.get()), 1);
  Val eight(8.0);
  // A missing value gives -1 for a position, which no cell can have, and 0 for the existence test.
  g.ValueX(out.p(), 0, 0, 2, 2, eight.get());
  EXPECT_EQ(realOf(out.get()), -1);
  g.ValueY(out.p(), 0, 0, 2, 2, eight.get());
  EXPECT_EQ(realOf(out.get()), -1);
  g.ValueExists(out.p(), 0, 0, 2, 2, eight.get());
  EXPECT_EQ(realOf(out.get()), 0);
  // Single-precision numbers near 7 lie about 4.8e-7 apart, so adding 1e-7 rounds back to 7 and
  // the search still matches.
  Val close(7.0 + 1e-7);  // the same single-precision number
  g.ValueDiskExists(out.p(), 2, 0, 0.5, close.get());
  EXPECT_EQ(realOf(out.get()), 1);
  g.ValueDiskX(out.p(), 1, 1, 1.5, seven.get());
  EXPECT_EQ(realOf(out.get()), 1);
  g.ValueDiskY(out.p(), 1, 1, 1.5, seven.get());
  EXPECT_EQ(realOf(out.get()), 2);
}

TEST_F(DSGrid, SortMovesWholeRows) {
  CDS_Grid g(2, 3);
  Val three(3.0), s("s"), one(1.0), tag0("r0"), tag1("r1"), tag2("r2");
  g.SetCell(0, 0, three.get());
  g.SetCell(0, 1, s.get());
  g.SetCell(0, 2, one.get());
  g.SetCell(1, 0, tag0.get());
  g.SetCell(1, 1, tag1.get());
  g.SetCell(1, 2, tag2.get());
  // Rows are ordered by column 0, with strings ahead of numbers; a negative direction gives the
  // exact reverse. Column 1 holds the tags that show each row moved as a whole.
  g.Sort(0, 1);
  EXPECT_EQ(picture(g), (std::vector<std::string>{"'s' 'r1' ", "1 'r2' ", "3 'r0' "}));
  g.Sort(0, -1);
  EXPECT_EQ(picture(g), (std::vector<std::string>{"3 'r0' ", "1 'r2' ", "'s' 'r1' "}));
  g.Sort(1, 1);
  EXPECT_EQ(picture(g), (std::vector<std::string>{"3 'r0' ", "'s' 'r1' ", "1 'r2' "}));
  // Columns 2 and -1 are outside the grid of width 2, so neither call changes the order.
  g.Sort(2, 1);
  g.Sort(-1, 1);
  EXPECT_EQ(picture(g), (std::vector<std::string>{"3 'r0' ", "'s' 'r1' ", "1 'r2' "}));
}

TEST_F(DSGrid, SortCopesWithOddValues) {
  CDS_Grid g(1, 6);
  Val nan(NAN), none, arr, two(2.0), b("b"), neg(-1.0);
  Value_SetString(none.p(), nullptr);
  arr.v.kind = KIND_ARRAY;
  const SValue* cells[] = {nan.get(), none.get(), arr.get(), two.get(), b.get(), neg.get()};
  for (int y = 0; y < 6; ++y) g.SetCell(0, y, cells[y]);
  // The order is a string without text, other strings, the array kind, then numbers, with NaN
  // last. NaN compares false with every number, so it needs a fixed place for the sort to have a
  // consistent order.
  g.Sort(0, 1);
  EXPECT_EQ(Value_Kind(g.GetCell(0, 0)), KIND_STRING);
  EXPECT_EQ(g.GetCell(0, 0)->value.text, nullptr);  // no text first
  EXPECT_EQ(textOf(g.GetCell(0, 1)), "b");
  EXPECT_EQ(Value_Kind(g.GetCell(0, 2)), KIND_ARRAY);
  EXPECT_EQ(cellReal(g, 0, 3), -1);
  EXPECT_EQ(cellReal(g, 0, 4), 2);
  EXPECT_TRUE(std::isnan(cellReal(g, 0, 5)));
}

TEST_F(DSGrid, ResizeKeepsTheOverlap) {
  CDS_Grid g(2, 2);
  numberCells(g);
  Val s("s");
  g.SetCell(1, 1, s.get());
  // Width grows while height shrinks: row 0 keeps its two cells and gains a real 0, and the text
  // at (1, 1) goes with row 1.
  g.Resize(3, 1);
  EXPECT_EQ(picture(g), std::vector<std::string>{"0 10 0 "});
  g.Resize(1, 3);
  EXPECT_EQ(picture(g), (std::vector<std::string>{"0 ", "0 ", "0 "}));
  // One dimension of 0 empties the grid, so width and height are both 0 and there is no cell
  // block.
  g.Resize(0, 3);
  EXPECT_EQ(g.width, 0);
  EXPECT_EQ(g.height, 0);
  EXPECT_EQ(g.cells, nullptr);
}

// Blocks of cells large enough to be asked for huge pages keep every cell through a resize either way, a
// sort and a copy, as small ones do.
TEST_F(DSGrid, LargeBlocksKeepTheirCellsThroughResizeSortAndCopy) {
  CDS_Grid g(400, 400);
  Val one(1.0), two(2.0), s("s");
  g.SetCell(0, 0, two.get());
  g.SetCell(399, 100, s.get());
  g.SetCell(5, 200, one.get());
  // A new width moves cells within the block: (399, 100) goes from index 100 * 400 + 399 = 40399
  // to 100 * 600 + 399 = 60399.
  g.Resize(600, 500);
  EXPECT_EQ(cellReal(g, 0, 0), 2);
  EXPECT_EQ(textOf(g.GetCell(399, 100)), "s");
  EXPECT_EQ(cellReal(g, 5, 200), 1);
  EXPECT_EQ(cellReal(g, 599, 499), 0);
  // Row 200 comes first; the others keep their order behind it.
  g.Sort(5, -1);
  CDS_Grid copy(1, 1);
  // The copy is taken before the grid shrinks, so it stays at 600 by 500 while both must agree on
  // the cells they share.
  copy.Copy(&g);
  g.Resize(400, 300);
  for (const CDS_Grid* grid : {static_cast<const CDS_Grid*>(&g), static_cast<const CDS_Grid*>(&copy)}) {
    EXPECT_EQ(cellReal(*grid, 5, 0), 1);
    EXPECT_EQ(cellReal(*grid, 0, 0), 0);
    // Old row 0 now lies one row down, behind old row 200, and so the text from row 100 is found
    // in row 101.
    EXPECT_EQ(cellReal(*grid, 0, 1), 2);
    EXPECT_EQ(textOf(grid->GetCell(399, 101)), "s");
    EXPECT_EQ(cellReal(*grid, 399, 299), 0);
  }
  EXPECT_EQ(copy.width, 600);
  EXPECT_EQ(g.blockCells, 1);
}

TEST_F(DSGrid, SizesCopiesAndClears) {
  // A negative width makes an empty grid, and the height of 5 becomes 0 as well.
  CDS_Grid g(-2, 5);
  EXPECT_EQ(g.width, 0);
  EXPECT_EQ(g.height, 0);
  g.SetSize(2, 2);
  Val s("s");
  g.Clear(s.get());
  EXPECT_EQ(picture(g), (std::vector<std::string>{"'s' 's' ", "'s' 's' "}));
  CDS_Grid copy(1, 1);
  copy.Copy(&g);
  EXPECT_EQ(picture(copy), picture(g));
  g.SetSize(3, 0);
  EXPECT_EQ(g.width, 0);
  // The grid is already empty here, so the release must cope with having no cells. The copy keeps
  // its own size.
  g.FreeCells();
  EXPECT_EQ(copy.width, 2);
}

// The cells holding a block, counted by a walk.
int64_t walkedBlockCells(const CDS_Grid& g) {
  int64_t n = 0;
  // This looks at the cells themselves and doesn't use the grid's own count, so the two can be
  // compared.
  for (int32_t i = 0; i < g.width * g.height; ++i) n += Value_KindHoldsBlock(Value_Kind(&g.cells[i]));
  return n;
}

// Every way a text enters or leaves a cell keeps the grid's count of cells holding blocks, so the release,
// which walks the cells only while the count is above 0, frees every text.
TEST_F(DSGrid, EveryStoreKeepsTheCountOfCellsHoldingTexts) {
  struct Case {
    const char* name;
    // Each run gets a 3 by 3 grid of zeros and one with a text in every cell. It must leave at
    // least one text in the first grid, or the check that the count is above 0 fails.
    void (*run)(CDS_Grid& g, CDS_Grid& texts);
  };
  static const Case cases[] = {
      {"set, then reals over some", [](CDS_Grid& g, CDS_Grid&) {
         Val s("s"), r(2.0);
         g.SetCell(0, 0, s.get());
         g.SetCell(1, 0, s.get());
         g.SetCell(2, 2, s.get());
         // Two of the three texts are replaced by reals, by two different calls, which must leave
         // a count of 1.
         g.SetCell(0, 0, r.get());
         g.StoreReal(1, 0, 3.0);
       }},
      {"cell ops", [](CDS_Grid& g, CDS_Grid&) {
         Val s("s"), r(2.0);
         // The count goes to 1 when a text replaces the real, stays there when texts are joined,
         // reaches 2 with the text in (1, 1), and ends at 1.
         g.ApplyCell(0, DS_GRID_ADD, 0, 0, s.get());       // a text over a real
         g.ApplyCell(0, DS_GRID_ADD, 0, 0, s.get());       // texts joined
         g.ApplyCell(0, DS_GRID_MULTIPLY, 0, 0, r.get());  // stays
         g.ApplyCell(0, DS_GRID_SET, 1, 1, s.get());
         g.ApplyCell(0, DS_GRID_SET, 1, 1, r.get());
       }},
      {"regions and disks", [](CDS_Grid& g, CDS_Grid&) {
         Val s("s"), r(1.0);
         // Six cells get texts; the reals down column 0 leave 4, filling column 2 makes 5, the
         // real in the centre 4, and the text added over a real at (0, 2) makes 5 again.
         g.ApplyRegion(DS_GRID_SET, 0, 0, 2, 1, s.get());
         g.ApplyRegion(DS_GRID_SET, 0, 0, 0, 2, r.get());
         g.ApplyRegion(DS_GRID_SET, 2, 0, 2, 2, g.GetCell(1, 0));  // the value is a cell of the grid
         g.ApplyDisk(DS_GRID_SET, 1, 1, 0.5, r.get());
         g.ApplyDisk(DS_GRID_ADD, 0, 2, 0.5, s.get());
       }},
      {"grid regions", [](CDS_Grid& g, CDS_Grid& texts) {
         g.ApplyGridRegion(DS_GRID_SET, &texts, 0, 0, 1, 1, 1, 1);
         // Column 1 moves over column 2, then column 0 over column 1. The four texts become two,
         // because the reals of column 0 replace those in column 1.
         g.ApplyGridRegion(DS_GRID_SET, &g, 0, 0, 1, 2, 1, 0);  // within the grid, over its own texts
         g.ApplyGridRegion(DS_GRID_ADD, &texts, 0, 0, 2, 0, 0, 2);
       }},
      {"clears", [](CDS_Grid& g, CDS_Grid& texts) {
         Val s("s"), r(4.0);
         g.Clear(s.get());
         g.Clear(r.get());
         g.SetCell(1, 1, s.get());
         g.Clear(texts.GetCell(0, 0));
       }},
      {"copy, resize, sort, shuffle", [](CDS_Grid& g, CDS_Grid& texts) {
         g.Copy(&texts);
         // Only columns 0 and 1 of the three rows survive, so the nine texts become 6, and the new
         // fourth row holds none. The later steps keep those 6.
         g.Resize(2, 4);
         g.Sort(0, 1);
         g.Shuffle();
         g.Resize(5, 5);
       }},
      {"text form", [](CDS_Grid& g, CDS_Grid& texts) {
         Val r(1.0);
         texts.SetCell(1, 1, r.get());
         char* form = nullptr;
         texts.WriteToString(&form);
         ASSERT_TRUE(g.ReadFromString(form));
         // The written form is a tracked block of its own, so leaving it would upset the block
         // total compared after the run.
         MEM_FREE(form);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The total is taken before the inner scope creates the grids and read again after their
    // destructors have run, so a text left behind by a wrong count shows as a difference.
    int64_t blocks = MemoryManager::TotalBlocks();
    {
      CDS_Grid g(3, 3);
      CDS_Grid texts(3, 3);
      Val t("t");
      texts.Clear(t.get());
      c.run(g, texts);
      EXPECT_EQ(g.blockCells, walkedBlockCells(g));
      EXPECT_GT(g.blockCells, 0);
    }
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  }
}

TEST_F(DSGrid, ShuffleNeedsTwoColumnsAndTwoRows) {
  Random_SetSeed(7);
  CDS_Grid line(1, 5);
  numberCells(line);
  // A single column is left as it is, even though it has five rows.
  line.Shuffle();
  EXPECT_EQ(picture(line), (std::vector<std::string>{"0 ", "1 ", "2 ", "3 ", "4 "}));
  CDS_Grid square(4, 4);
  numberCells(square);
  square.Shuffle();
  std::vector<double> values;
  for (int i = 0; i < 16; ++i) values.push_back(realOf(&square.cells[i]));
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NE(values, sorted);
  std::vector<double> expected;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) expected.push_back(10.0 * x + y);
  std::sort(expected.begin(), expected.end());
  // Both lists are sorted, so they are equal only if the shuffle kept every value exactly once.
  EXPECT_EQ(sorted, expected);
}

TEST_F(DSGrid, ApplyCellLogsWritesOutsideTheGrid) {
  CapturedLog log;
  CDS_Grid g(2, 3);
  Val two(2.0);
  g.ApplyCell(4, DS_GRID_ADD, 1, 2, two.get());
  // Column 2 is just past the width of 2. This write is refused and logged, while the valid one
  // above logs nothing. The first argument, 4, is the grid number shown in the message.
  g.ApplyCell(4, DS_GRID_MULTIPLY, 2, 0, two.get());
  EXPECT_EQ(cellReal(g, 1, 2), 2);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Grid 4, index out of bounds writing [2,0] - size is [2,3]\n");
}

}  // namespace
