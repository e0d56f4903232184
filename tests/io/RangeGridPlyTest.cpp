// Reading range-grid PLY files: raster size from obj_info, vertices, cells,
// element order, and every way a file is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/RangeGridPly.h"
#include "support/SceneFiles.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// An ASCII range grid: the obj_info lines, five vertices with uchar colours,
// then the given "range_grid" records (or none when `cells` is empty).
std::string asciiGrid(const std::vector<std::string>& objInfo, const std::vector<std::string>& cells,
                      bool cellsFirst = false) {
  // The obj_info lines keep the order and the repeats they are given in, which the test of
  // repeated dimensions relies on.
  std::string header = "ply\nformat ascii 1.0\n";
  for (const std::string& text : objInfo) header += "obj_info " + text + "\n";
  // The nine properties must stay in step with the nine values written per vertex below. Other
  // tests search this header for texts such as "uchar red" and "element vertex 5", so its wording
  // matters as well as its meaning.
  const std::string vertexHeader =
      "element vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
      "property float nx\nproperty float ny\nproperty float nz\n"
      "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  // The declared count follows the number of records passed in, so a test that passes five records
  // gets a well-formed file whose count merely disagrees with its obj_info dimensions.
  const std::string cellHeader = "element range_grid " + std::to_string(cells.size()) +
                                 "\nproperty list uchar int vertex_indices\n";
  std::string vertexRecords;
  for (int k = 0; k < 5; k++) {
    const std::string v = std::to_string(k);
    // Vertex 3, for example, becomes "3 3.5 -3 0 0 1 30 200 255". The coordinates and colours
    // differ from one another, so swapped components show up in a comparison.
    vertexRecords += v + " " + v + ".5 -" + v + " 0 0 1 " + std::to_string(10 * k) + " 200 255\n";
  }
  std::string cellRecords;
  for (const std::string& cell : cells) cellRecords += cell + "\n";
  // With no cells the element is left out of the header altogether, not declared with a count of
  // zero; the "nocells" case depends on that.
  if (cells.empty()) return header + vertexHeader + "end_header\n" + vertexRecords;
  // PLY records follow the order in which the header declares their elements, so header and
  // records have to be swapped together.
  if (cellsFirst) return header + cellHeader + vertexHeader + "end_header\n" + cellRecords + vertexRecords;
  return header + vertexHeader + cellHeader + "end_header\n" + vertexRecords + cellRecords;
}

const std::vector<std::string> threeByTwo = {"num_cols 3", "num_rows 2"};

// The text with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // A text without `from` comes back unchanged, so an edit whose pattern no longer matches the
  // header leaves the grid as it was.
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// What one read returned, left behind and printed. `ok` starts at -1, a value that no test here
// accepts as success (1) or refusal (0).
struct ReadResult {
  int ok = -1;
  std::vector<GridVertex> vertices;
  IndexGrid grid;
  PlyFormat format = 0;
  std::string err;
};

// Starts from a grid that already has cells, so that both a successful and a refused read must
// replace its old contents. Standard error is captured around the read alone, and the capture ends
// before any assertion can leave the test.
ReadResult readGrid(const std::string& path) {
  ReadResult result;
  result.grid.resize(7, 7);  // stale cells that a read must replace
  testing::internal::CaptureStderr();
  result.ok = readRangeGridPly(path.c_str(), result.vertices, result.grid, result.format);
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

// Copies the values without going through `cell`, so a test can check the memory layout itself.
std::vector<int> cellsInStorageOrder(const IndexGrid& grid) {
  return std::vector<int>(grid.values.begin(), grid.values.end());
}

}  // namespace

TEST(RangeGridPly, ThreeByTwoGridWithEmptyCells) {
  TempDir dir;
  // Row 0: vertex 0, no index, vertex 1. Row 1: two indices (empty), vertex 3, vertex 4.
  const std::string path = dir.file("grid.ply");
  // Records run along the rows, but storage runs down the columns. The rows (0, -1, 1) and (-1, 3,
  // 4) are therefore expected as the columns (0, -1), (-1, 3), (1, 4).
  testsupport::writeFile(path, asciiGrid(threeByTwo, {"1 0", "0", "1 1", "2 2 3", "1 3", "1 4"}));
  const ReadResult r = readGrid(path);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.format, PLY_ASCII);
  EXPECT_EQ(r.grid.width, 3);
  EXPECT_EQ(r.grid.height, 2);
  // values[c * height + r]
  EXPECT_EQ(cellsInStorageOrder(r.grid), (std::vector<int>{0, -1, -1, 3, 1, 4}));
  ASSERT_EQ(r.vertices.size(), 5u);
  const GridVertex& v = r.vertices[3];
  EXPECT_EQ(v.position, Point3<float>(3, 3.5f, -3));
  EXPECT_EQ(v.normal, Point3<float>(0, 0, 1));
  EXPECT_EQ(v.color, Point3<float>(30, 200, 255));
}

TEST(RangeGridPly, CellsBeforeVerticesAndTheLastDimensionTextWins) {
  TempDir dir;
  const std::string path = dir.file("grid.ply");
  std::vector<std::string> cells(10, "0");
  // Record 9 is row 1, column 4 because 1 * 5 + 4 = 9. It names vertex 4 ahead of the vertex
  // records in the file.
  cells[9] = "1 4";  // row 1, column 4
  // The ten records fit the last num_cols, 5 * 2 = 10; the first one would give 3 * 2 = 6 and a
  // count mismatch.
  testsupport::writeFile(path, asciiGrid({"num_cols 3", "num_rows 2", "num_colsX 9", "scanner 7", "num_cols 5"},
                                         cells, /*cellsFirst=*/true));
  const ReadResult r = readGrid(path);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.grid.width, 5);
  EXPECT_EQ(r.grid.height, 2);
  EXPECT_EQ(r.grid.cell(4, 1), 4);
  EXPECT_EQ(r.grid.cell(3, 1), -1);
}

TEST(RangeGridPly, FixtureGridsReadAlikeInEveryStorageAndNaming) {
  using namespace fixture;
  const Scene scene = defaultScene(1, 16, 12);
  const RangeGridData data = castRangeGrid(scene, scene.scanners[0]);
  // Guards against a nearly empty scan, with which the loops below would compare almost nothing.
  ASSERT_GT(data.points.size(), 20u);
  struct Case {
    PlyStorage storage;
    PlyFormat format;
    bool variant;  // second type words, float "diffuse_" colours, extra properties and elements
  };
  // Each storage is paired with the format code the reader must report. The variant naming and
  // types are exercised in both byte orders, the plain ones in ASCII.
  const Case cases[] = {{PlyStorage::Ascii, PLY_ASCII, false},
                        {PlyStorage::BinaryLittleEndian, PLY_BINARY_LE, true},
                        {PlyStorage::BinaryBigEndian, PLY_BINARY_BE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    TempDir dir;
    PlyOptions options;
    options.storage = c.storage;
    options.secondTypeWords = options.floatColors = options.diffuseColorNames = c.variant;
    options.extraVertexProperties = options.unknownElement = c.variant;
    ASSERT_TRUE(writeRangeGrid(dir.file("scan.ply"), data, options));
    // The name without its extension: ".ply" is appended.
    const ReadResult r = readGrid(dir.file("scan"));
    ASSERT_EQ(r.ok, 1) << r.err;
    EXPECT_EQ(r.format, c.format);
    // The sizes are asserted, not just expected, because the loops below index the grid and the
    // vertices by the fixture's sizes.
    ASSERT_EQ(r.grid.width, data.width);
    ASSERT_EQ(r.grid.height, data.height);
    ASSERT_EQ(r.vertices.size(), data.points.size());
    for (int row = 0; row < data.height; row++)
      for (int column = 0; column < data.width; column++)
        ASSERT_EQ(r.grid.cell(column, row), data.cell(column, row)) << column << " " << row;
    for (size_t k = 0; k < data.points.size(); k++) {
      const ScanPoint& p = data.points[k];
      const GridVertex& v = r.vertices[k];
      for (int a = 0; a < 3; a++) {
        // The comparison is exact after narrowing to float, so the ASCII file too must carry
        // enough digits to restore the same float.
        EXPECT_EQ(v.position[a], static_cast<float>(p.scannerPosition[a]));
        EXPECT_EQ(v.normal[a], static_cast<float>(p.scannerNormal[a]));
        // Float colours are expected to keep their fractions, while the other storage is compared
        // with what storedColor makes of the value.
        const double expected = c.variant ? static_cast<float>(p.color[a]) : storedColor(p.color[a]);
        EXPECT_EQ(v.color[a], expected);
      }
    }
  }
}

TEST(RangeGridPly, RefusesFilesItCannotUse) {
  TempDir dir;
  const std::vector<std::string> six = {"1 0", "0", "1 1", "1 2", "1 3", "1 4"};
  struct Case {
    const char* name;
    std::string contents;  // empty: no file at all
    std::string message;   // %s stands for the name as passed, %p for the file opened
  };
  // Shared by the cases whose dimensions are absent, not positive or too large. The signs need a
  // check of their own, since -3 * -2 = 6 matches the six records; 65536 * 32768 = 2147483648 is
  // one more than a 32-bit int can hold.
  const std::string dims = "Failed to read in grid dimensions from: %s\n";
  // A readable grid. The cases built from it by `replaced` or `substr` spoil one thing each, which
  // ties the message to that change.
  const std::string sound = asciiGrid(threeByTwo, six);
  // Cell messages give column, then row: "1 5" is record 3, so column 0 of row 1, and with five
  // vertices the highest index is 4. In "shortrecord" the record "2 2" announces two indices and
  // supplies one; "ended" cuts off the last record while the header still declares six.
  const Case cases[] = {
      {"missing", "", "Failed to open range grid (missing file or not a PLY file): %s\n"},
      {"notply", "solid\nfacet\n", "Failed to open range grid (missing file or not a PLY file): %s\n"},
      {"norows", asciiGrid({"num_cols 3"}, six), dims},
      {"zero", asciiGrid({"num_cols 0", "num_rows 2"}, six), dims},
      {"negative", asciiGrid({"num_cols -3", "num_rows -2"}, six), dims},
      {"product", asciiGrid({"num_cols 65536", "num_rows 32768"}, six), dims},
      // 2^32 + 3 columns: a 32-bit scan would wrap it to 3.
      {"wrap", asciiGrid({"num_cols 4294967299", "num_rows 2"}, six), dims},
      {"count", asciiGrid(threeByTwo, {"1 0", "0", "1 1", "1 2", "1 3"}),
       "Number of grid cells not equal to width * height: 5 != 6 ( 3 * 2 )\n"},
      {"nocells", asciiGrid(threeByTwo, {}), "Failed to find the range_grid element in: %s\n"},
      {"beyond", asciiGrid(threeByTwo, {"1 0", "0", "1 1", "1 5", "1 3", "1 4"}),
       "Grid cell ( 0 , 1 ) refers to vertex 5 of 5 in: %s\n"},
      {"below", asciiGrid(threeByTwo, {"1 0", "0", "1 -2", "1 2", "1 3", "1 4"}),
       "Grid cell ( 2 , 0 ) refers to vertex -2 of 5 in: %s\n"},
      // Vertices without a colour channel would darken the result.
      {"nored", replaced(sound, "uchar red", "uchar r"),
       "Failed to find the vertex colour \"red\" (or \"diffuse_red\") in: %s\n"},
      {"nogreen", replaced(sound, "uchar green", "uchar diffuse_greenish"),
       "Failed to find the vertex colour \"green\" (or \"diffuse_green\") in: %s\n"},
      {"noblue", replaced(sound, "uchar blue", "uchar intensity"),
       "Failed to find the vertex colour \"blue\" (or \"diffuse_blue\") in: %s\n"},
      // Malformed headers and records: the library's message naming the
      // file, and the process goes on.
      {"negativecount", replaced(sound, "element vertex 5", "element vertex -5"),
       "ply_parse_header: element 'vertex' has a negative record count (-5)\nIn PLY file: %p\n"},
      {"shortrecord", asciiGrid(threeByTwo, {"1 0", "0", "1 1", "2 2", "1 3", "1 4"}),
       "ply_get_element: a record of element 'range_grid' has fewer items than its properties "
       "need\nIn PLY file: %p\n"},
      {"twice", replaced(sound, "element range_grid", "element vertex 1\nproperty float q\nelement range_grid"),
       "Element 'vertex' is declared more than once in %s\n"},
      {"ended", sound.substr(0, sound.size() - std::string("1 4\n").size()),
       "ply_get_element: unexpected end of file\nIn PLY file: %p\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = dir.file(c.name);
    if (!c.contents.empty()) testsupport::writeFile(stem + ".ply", c.contents);
    const ReadResult r = readGrid(stem);
    EXPECT_EQ(r.ok, 0);
    // A message holds each marker at most once, which suits `replaced`, as it changes the first
    // occurrence only. Messages without a marker pass through unchanged.
    std::string expected = replaced(replaced(c.message, "%s", stem), "%p", stem + ".ply");
    EXPECT_EQ(r.err, expected);
    // A refused read must also drop the stale 7 x 7 cells, so a caller that goes on cannot use
    // indices from an earlier grid.
    EXPECT_EQ(r.grid.width, 0);
    EXPECT_EQ(r.grid.height, 0);
    EXPECT_TRUE(r.grid.values.empty());
  }
}

// Of the negative indices, -1 is accepted as a second way to write an empty cell, whereas -2 is
// refused in the "below" case above.
TEST(RangeGridPly, AnIndexOfMinusOneIsAnEmptyCell) {
  TempDir dir;
  const std::string path = dir.file("grid.ply");
  testsupport::writeFile(path, asciiGrid(threeByTwo, {"1 -1", "1 0", "1 1", "1 2", "1 3", "1 4"}));
  const ReadResult r = readGrid(path);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.grid.cell(0, 0), -1);
  EXPECT_EQ(r.grid.cell(1, 0), 0);
}

TEST(RangeGridPly, EachColourChannelMayComeUnderEitherName) {
  TempDir dir;
  const std::string path = dir.file("grid.ply");
  const std::vector<std::string> six = {"1 0", "0", "1 1", "1 2", "1 3", "1 4"};
  // Red and blue take the prefixed name while green keeps the plain one, so the name has to be
  // chosen per channel and not once for the file.
  testsupport::writeFile(path, replaced(replaced(asciiGrid(threeByTwo, six), "uchar red", "uchar diffuse_red"),
                                        "uchar blue", "uchar diffuse_blue"));
  const ReadResult r = readGrid(path);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.vertices[3].color, Point3<float>(30, 200, 255));
}

// A cell's index count is read whole: 257 indices are not one.
TEST(RangeGridPly, AListOf257IndicesLeavesItsCellEmpty) {
  TempDir dir;
  const std::string path = dir.file("grid.ply");
  // Kept in eight bits, the count 257 would become 257 - 256 = 1 and the cell would take vertex 2,
  // even though the header declares the count as uchar.
  std::string many = "257";
  for (int k = 0; k < 257; k++) many += " 2";
  testsupport::writeFile(path, asciiGrid(threeByTwo, {"1 0", many, "1 1", "1 2", "1 3", "1 4"}));
  const ReadResult r = readGrid(path);
  ASSERT_EQ(r.ok, 1) << r.err;
  EXPECT_EQ(r.grid.cell(1, 0), -1);
  // The cell after the long list shows that the next record is still read from its own start.
  EXPECT_EQ(r.grid.cell(2, 0), 1);
}
