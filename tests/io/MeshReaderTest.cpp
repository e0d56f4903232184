/*
 * Checks how PLY files become vertices and triangles, by building small files in memory and
 * reading them back from a temporary directory. Most tests describe the elements and records once
 * with a PlyBuilder, turn them into bytes in one or more of the three formats, and pass these to
 * readBytes, which gathers the return value, the arrays, the detected format and the text sent to
 * stderr. Expected triangles are written out with their order and corner rotation, since both are
 * part of what is tested; the polygon test instead compares with a brute-force search. Failure
 * cases also check which triangles remain after an unreadable element.
 */
#include "io/MeshReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "io/MeshVertexProperties.h"
#include "io/PlyFileBuilder.h"
#include "support/TestSupport.h"

namespace {

using plybuild::Format;
using plybuild::list;
using plybuild::PlyBuilder;
using plybuild::Record;
using plybuild::scalar;
using Tri = std::array<int, 3>;

// The first test pairs this order with its list of expected PLY_ constants by index, so the two
// must change together.
const Format allFormats[] = {Format::ascii, Format::binaryBigEndian, Format::binaryLittleEndian};

// What one read produced. The starting values -1 and -7 differ from the results and formats the
// tests expect, so an output the reader never sets does not pass by chance.
struct ReadResult {
  int result = -1;
  PlyFormat format = -7;
  std::vector<MeshVertex> vertices;
  std::vector<Tri> triangles;
  std::string err;
  bool cornersFinite = false;
};

// Copies the triangles into plain arrays, which can be compared, sorted and written as brace lists
// in the expectations.
std::vector<Tri> asTris(const std::vector<Triangle>& triangles) {
  std::vector<Tri> out;
  for (const Triangle& t : triangles) out.push_back({t[0], t[1], t[2]});
  return out;
}

// Writes the bytes to a file and reads it with the input table or, with scanTable, the scan table.
// Only the read itself runs under the stderr capture, so err holds the reader's messages and
// nothing from the setup.
ReadResult readBytes(const std::string& bytes, bool scanTable = false) {
  testsupport::TempDir dir;
  const std::string path = dir.file("mesh.ply");
  testsupport::writeFile(path, bytes);
  ReadResult r;
  // Starts with three leftover triangles, so a read that appends or fails to clear the list shows
  // up in every test that compares triangles.
  std::vector<Triangle> triangles(3);  // replaced by the read
  testing::internal::CaptureStderr();
  r.result = scanTable ? readTriangleMesh(path, r.vertices, triangles, scanMeshVertexProperties,
                                          scanMeshVertexPropertyCount, r.format, nullptr, &r.cornersFinite)
                       : readTriangleMesh(path, r.vertices, triangles, inputMeshVertexProperties,
                                          inputMeshVertexPropertyCount, r.format, nullptr, &r.cornersFinite);
  r.err = testing::internal::GetCapturedStderr();
  r.triangles = asTris(triangles);
  return r;
}

// A vertex element of positions (x, y, z) as floats.
PlyBuilder& addVertices(PlyBuilder& b, const std::vector<std::array<double, 3>>& positions) {
  b.element("vertex", {scalar("float", "x"), scalar("float", "y"), scalar("float", "z")});
  for (const auto& p : positions) b.record({{p[0]}, {p[1]}, {p[2]}});
  return b;
}

// The count is a uchar, so this helper can write faces of at most 255 corners; the test of longer
// faces declares an int count itself. Faces with fewer than three indices are allowed and used on
// purpose.
PlyBuilder& addFaces(PlyBuilder& b, const std::vector<std::vector<double>>& faces) {
  b.element("face", {list("uchar", "int", "vertex_indices")});
  for (const auto& f : faces) b.record({f});
  return b;
}

// The unit-square vertices 0..3 and two far corners 4, 5.
const std::vector<std::array<double, 3>> squareVertices = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

TEST(MeshReader, AsciiAndBothBinaryOrdersGiveTheSameArraysWithExtrasDropped) {
  // Extra vertex properties of several types around x, y, z, and unknown
  // elements (with lists) before and after the faces.
  PlyBuilder b;
  b.comment("made by the test").objInfo("some text");
  // The positions are spread among other properties, one of them a list of varying length between
  // x and y, so in the binary formats y can be found only by reading the count of that list. One
  // position uses the type name float32 and the others float.
  b.element("vertex", {scalar("float", "nx"), scalar("float32", "x"), scalar("uchar", "red"),
                       list("uchar", "int", "tags"), scalar("float", "y"), scalar("double", "confidence"),
                       scalar("float", "z"), scalar("short", "flags")});
  const std::vector<std::array<double, 3>> positions = {
      {0.5, -1.25, 3}, {1e-3, 2.5, -7}, {1024.75, 0, 0.125}, {-2, -3, -4.5}, {6, 7, 8}};
  for (std::size_t i = 0; i < positions.size(); ++i)
    b.record({{0.25}, {positions[i][0]}, {200}, {1, 2, 3}, {positions[i][1]}, {0.875},
              {positions[i][2]}, {-5}});
  b.element("material", {scalar("int", "id"), list("int", "double", "params")});
  // The second record has an empty list, so skipping must also work for a count of zero.
  b.record({{1}, {0.5, 0.25}}).record({{2}, {}});
  b.element("face", {scalar("uchar", "flags"), list("uchar", "int", "vertex_indices"),
                     scalar("float", "quality")});
  // The third face has two indices and gives no triangle; the strip's triangles must follow
  // directly after the first two faces.
  b.record({{9}, {0, 1, 2}, {0.5}}).record({{9}, {4, 3, 1}, {0.5}}).record({{1}, {2, 4}, {0}});
  b.element("camera", {scalar("double", "fov"), list("uchar", "uchar", "name")});
  b.record({{1.5}, {65, 66}});
  // The strip 3, 2, 1, 0 gives (3, 2, 1) and then (2, 1, 0) with its first two corners swapped,
  // (1, 2, 0).
  b.element("tristrips", {list("int", "int", "vertex_indices")});
  b.record({{3, 2, 1, 0}});

  std::vector<ReadResult> results;
  for (const Format f : allFormats) results.push_back(readBytes(b.bytes(f)));
  const PlyFormat expectedFormats[] = {PLY_ASCII, PLY_BINARY_BE, PLY_BINARY_LE};
  const std::vector<Tri> expected = {{0, 1, 2}, {4, 3, 1}, {3, 2, 1}, {1, 2, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ReadResult& r = results[i];
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.format, expectedFormats[i]);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.vertices.size(), positions.size());
    for (std::size_t v = 0; v < positions.size(); ++v) {
      // The file stores floats, so the double has to be rounded the same way before comparing;
      // 1e-3, for example, is not exact in either type.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(r.vertices[v][k], static_cast<float>(positions[v][k]));
      for (int k = 3; k < 6; ++k) EXPECT_EQ(r.vertices[v][k], 0.0f);  // the input table reads no colour
    }
    EXPECT_EQ(r.triangles, expected);
  }
}

TEST(MeshReader, QuadrilateralsTakeTheDiagonalOfLeastArea) {
  // Vertices 0..3 a planar square (equal sums: the diagonal 0-2); vertices
  // 4..7 folded so that splitting along corners 1-3 gives less area.
  std::vector<std::array<double, 3>> vertices = squareVertices;
  // Keeps only the square; the folded quadrilateral takes the numbers 4 to 7.
  vertices.resize(4);
  vertices.push_back({0, 0, 0});
  vertices.push_back({1, 0, 1});
  vertices.push_back({2, 0, 0});
  vertices.push_back({1, 1, 0});
  for (const Format f : allFormats) {
    PlyBuilder b;
    addVertices(b, vertices);
    // For 4, 5, 6, 7 the diagonal 4-6 gives two triangles of doubled area 2, in total 4, while 5-7
    // gives two of sqrt(3), about 3.46, and wins. On the square both diagonals give the same sum,
    // which pins down the choice on a tie.
    addFaces(b, {{3, 0, 1, 2}, {4, 5, 6, 7}});
    const ReadResult r = readBytes(b.bytes(f));
    EXPECT_EQ(r.result, 1);
    // Square corners 3, 0, 1, 2: diagonal from corner 0 (vertex 3) to corner 2 (vertex 1).
    EXPECT_EQ(r.triangles, (std::vector<Tri>{{3, 0, 1}, {1, 2, 3}, {4, 5, 7}, {7, 5, 6}}));
  }
}

// Length of the cross product of the two edges from c, worked out in double. The missing factor of
// one half does not matter, because the sums are only compared with each other.
double doubledArea(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  const double u[3] = {double(a[0]) - c[0], double(a[1]) - c[1], double(a[2]) - c[2]};
  const double v[3] = {double(b[0]) - c[0], double(b[1]) - c[1], double(b[2]) - c[2]};
  const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
  return std::sqrt(x * x + y * y + z * z);
}

// Every triangulation of the corners first..last (closed by the edge
// last-first) as corner triples in cyclic order.
std::vector<std::vector<Tri>> allTriangulations(int first, int last) {
  // A single edge has exactly one triangulation, the empty one. Returning no triangulation here
  // would leave the loops below nothing to combine, and every result would be empty.
  if (last - first < 2) return {{}};
  std::vector<std::vector<Tri>> out;
  // The edge from first to last belongs to exactly one triangle. Each choice of its third corner k
  // splits the rest into the polygons first..k and k..last, so no triangulation is missed or
  // repeated: 5 for five corners, 14 for six, 42 for seven.
  for (int k = first + 1; k < last; ++k)
    for (const auto& left : allTriangulations(first, k))
      for (const auto& right : allTriangulations(k, last)) {
        std::vector<Tri> t = left;
        t.insert(t.end(), right.begin(), right.end());
        // Since first < k < last, the triple follows the polygon's orientation and starts with its
        // smallest corner, the same form that rotatedToSmallestFirst gives.
        t.push_back({first, k, last});
        out.push_back(t);
      }
  return out;
}

// Brings equal triangles to one form without losing their orientation: (4, 0, 2) becomes (0, 2,
// 4), while the flipped (4, 2, 0) becomes (0, 4, 2). Sorting the corners would hide a flip.
Tri rotatedToSmallestFirst(Tri t) {
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

TEST(MeshReader, PolygonsOfFiveAndMoreCornersGiveTheLeastAreaTriangulation) {
  // Non-planar polygons around a circle, mapped to shuffled vertex numbers.
  const double lift[] = {0, 0.9, 0.05, 0.3, 0, 0.7, 0.15};
  for (int n = 5; n <= 7; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::array<double, 3>> vertices(n);
    std::vector<double> face(n);
    for (int i = 0; i < n; ++i) {
      // Makes vertex numbers differ from corner numbers: for n = 5 the face is 1, 0, 4, 3, 2. A
      // reader that returned corner numbers would fail.
      const int vertex = (n + 1 - i) % n;
      const double angle = 2 * 3.14159265358979 * i / n;
      // The growing radius, the stretch in y and the uneven heights break the symmetry of the
      // circle, so that one triangulation can have clearly less area than the others.
      const double radius = 1 + 0.1 * i;
      vertices[vertex] = {radius * std::cos(angle), radius * std::sin(angle) * 1.3, lift[i]};
      face[i] = vertex;
    }
    PlyBuilder b;
    addVertices(b, vertices);
    addFaces(b, {face});
    const ReadResult r = readBytes(b.bytes(Format::binaryLittleEndian));
    ASSERT_EQ(r.result, 1);
    // Any triangulation of n corners without extra vertices has n - 2 triangles.
    ASSERT_EQ(r.triangles.size(), static_cast<std::size_t>(n - 2));

    // The brute-force minimum over all triangulations, which must be clear.
    auto corner = [&](int i) { return r.vertices[static_cast<int>(face[i])]; };
    std::vector<std::pair<double, std::vector<Tri>>> scored;
    for (const auto& t : allTriangulations(0, n - 1)) {
      double total = 0;
      for (const Tri& tri : t) total += doubledArea(corner(tri[0]), corner(tri[1]), corner(tri[2]));
      scored.push_back({total, t});
    }
    // Pairs sort by their total first, so entry 0 is the least area and entry 1 the runner-up.
    std::sort(scored.begin(), scored.end());
    // Guards the test itself: if the two best totals were nearly equal, rounding could decide
    // between them and the comparison below would mean nothing.
    ASSERT_GT(scored[1].first - scored[0].first, 1e-4);

    // The reader's triangles, back in corner numbers, keep the polygon's
    // orientation and equal the minimum.
    std::vector<Tri> got;
    // The position of a vertex number in the face is its corner number; each vertex occurs once in
    // the face, so the search has one answer.
    for (const Tri& t : r.triangles) {
      Tri c;
      for (int k = 0; k < 3; ++k)
        c[k] = static_cast<int>(std::find(face.begin(), face.end(), t[k]) - face.begin());
      got.push_back(rotatedToSmallestFirst(c));
    }
    std::vector<Tri> best = scored[0].second;
    // The order of the triangles is left open here, apart from the first one, which must begin
    // with the polygon's first edge as checked below.
    std::sort(got.begin(), got.end());
    std::sort(best.begin(), best.end());
    EXPECT_EQ(got, best);
    EXPECT_EQ(r.triangles[0][0], face[0]);
    EXPECT_EQ(r.triangles[0][1], face[1]);
  }
}

TEST(MeshReader, ShortFacesGiveNoTrianglesAndALaterFaceElementCutsTheList) {
  // Three strip triangles, then a face element of two records, one of them
  // too short: the faces replace the first two entries and cut the list.
  PlyBuilder b;
  addVertices(b, squareVertices);
  b.element("tristrips", {list("int", "int", "vertex_indices")});
  // Gives (0, 1, 2), (2, 1, 3) and (2, 3, 4). If the list were not cut after the faces, the later
  // ones would remain behind the face's triangle.
  b.record({{0, 1, 2, 3, 4}});
  addFaces(b, {{5, 4, 2}, {1, 3}});
  b.element("extra", {scalar("int", "a")});
  b.record({{1}});
  for (const Format f : allFormats) {
    const ReadResult r = readBytes(b.bytes(f));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.triangles, (std::vector<Tri>{{5, 4, 2}}));
  }
  // Faces of 0, 1 and 2 indices alone.
  PlyBuilder shortOnly;
  addVertices(shortOnly, squareVertices);
  // Faces too short for a triangle are not an error: the read succeeds with an empty list.
  addFaces(shortOnly, {{}, {1}, {1, 2}});
  const ReadResult r = readBytes(shortOnly.bytes(Format::ascii));
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.triangles.empty());
}

TEST(MeshReader, CornersAreCheckedBeforeTheTriangulationAndLostFacesCounted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Vertices 0..4 a pentagon, 5..9 the same pentagon 1e20 times as large
  // (its float squared lengths overflow), 10 the corner to change.
  std::vector<std::array<double, 3>> base = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}};
  // A coordinate of 1e20 fits a float, but its square, 1e40, is beyond the largest float of about
  // 3.4e38. The vertices are finite and only the area computation fails.
  for (int i = 0; i < 5; ++i) base.push_back({base[i][0] * 1e20, base[i][1] * 1e20, 0});
  base.push_back({1, -1, 0});
  // One set of faces over the shared vertices, with the expected number of triangles, the expected
  // finite flag and the number of faces the message must count.
  struct Case {
    const char* name;
    double corner10;                      // x of vertex 10
    std::vector<std::vector<double>> faces;
    std::size_t triangles;
    bool cornersFinite;
    int lostFaces;                        // 0: no message
  };
  // A polygon of five or more corners with a non-finite corner is dropped without a message and
  // clears the flag, even when it is huge as well. A quadrilateral still gives its two triangles
  // in both the NaN and the huge case. A face too short for a triangle also clears the flag, but a
  // NaN vertex that no face uses does not.
  const Case cases[] = {
      {"sound pentagon", 1, {{0, 1, 2, 3, 4}}, 3, true, 0},
      {"pentagon with a nan corner beside a triangle", nan, {{0, 1, 10, 2, 3}, {0, 1, 2}}, 1, false, 0},
      {"hexagon with an infinite corner", inf, {{0, 1, 10, 2, 3, 4}}, 0, false, 0},
      {"quadrilateral with a nan corner", nan, {{0, 1, 10, 2}}, 2, false, 0},
      {"short face with a nan corner", nan, {{10, 1}, {0, 1, 2}}, 1, false, 0},
      {"nan vertex no face uses", nan, {{0, 1, 2, 3, 4}}, 3, true, 0},
      {"huge pentagon", 1, {{5, 6, 7, 8, 9}, {0, 1, 2}}, 1, true, 1},
      {"two huge pentagons and a huge quadrilateral", 1, {{5, 6, 7, 8, 9}, {9, 8, 7, 6, 5}, {5, 6, 7, 8}}, 2,
       true, 2},
      {"huge pentagon with a nan corner", nan, {{5, 6, 10, 7, 8}}, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<double, 3>> vertices = base;
    vertices[10][0] = c.corner10;
    PlyBuilder b;
    addVertices(b, vertices);
    addFaces(b, c.faces);
    const ReadResult r = readBytes(b.bytes(Format::binaryLittleEndian));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.triangles.size(), c.triangles);
    EXPECT_EQ(r.cornersFinite, c.cornersFinite);
    if (c.lostFaces == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      // The message names the full path, which changes with the temporary directory, so only the
      // parts around it are compared.
      EXPECT_EQ(r.err.rfind("Faces of ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("mesh.ply left out because they could not be cut into triangles (areas beyond the "
                           "float range): " + std::to_string(c.lostFaces) + "\n"),
                std::string::npos)
          << r.err;
      // The first line break must be the last character: two lost faces raise the count but do not
      // add a second line.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line per file: " << r.err;
    }
  }
}

TEST(MeshReader, StripsAlternateOrientationCountedAcrossRestarts) {
  std::vector<std::array<double, 3>> vertices(8, {0, 0, 0});
  // The positions play no part in the expected triangles; only the indices and their order do.
  for (int i = 0; i < 8; ++i) vertices[i] = {double(i % 2), double(i / 2), 0};
  PlyBuilder b;
  addVertices(b, vertices);
  b.element("tristrips", {list("int", "int", "vertex_indices")});
  // In the first record (1, 2, 3) is the second triangle and is flipped to (2, 1, 3). In the
  // second, -1 starts a new strip without resetting the alternation, so (3, 4, 5) comes out as (4,
  // 3, 5). Records with fewer than three indices give nothing, and neither do leading or doubled
  // -1 entries.
  b.record({{0, 1, 2, 3}})
      .record({{0, 1, 2, -1, 3, 4, 5}})
      .record({{6, 7}})
      .record({{}})
      .record({{-1, 5, 6, 7, -1, -1, 2, 3, 4}});
  for (const Format f : allFormats) {
    const ReadResult r = readBytes(b.bytes(f));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.triangles, (std::vector<Tri>{{0, 1, 2}, {2, 1, 3}, {0, 1, 2}, {4, 3, 5}, {5, 6, 7}, {3, 2, 4}}));
  }
}

// A 3 x 2 grid: vertex perm[r * 3 + c] lies at (c, r) and fills cell (c, r)
// unless the cell's record is given in `records`.
std::string grid3x2(Format format, const std::vector<std::pair<int, std::vector<double>>>& records = {},
                    const std::vector<std::string>& objInfo = {"num_cols 3", "num_rows 2"}) {
  // Maps a cell, numbered row by row, to its vertex. The shuffled order makes cell numbers and
  // vertex numbers differ, so a reader that confuses them fails.
  const int perm[] = {4, 0, 5, 2, 1, 3};
  std::vector<std::array<double, 3>> vertices(6);
  for (int cell = 0; cell < 6; ++cell) vertices[perm[cell]] = {double(cell % 3), double(cell / 3), 0};
  PlyBuilder b;
  for (const std::string& text : objInfo) b.objInfo(text);
  addVertices(b, vertices);
  b.element("range_grid", {list("uchar", "int", "vertex_indices")});
  for (int cell = 0; cell < 6; ++cell) {
    // A filled cell holds exactly one index. A given record replaces it, for example {0, {}} to
    // empty the first cell.
    Record record = {{double(perm[cell])}};
    for (const auto& given : records)
      if (given.first == cell) record = {given.second};
    b.record(record);
  }
  return b.bytes(format);
}

TEST(MeshReader, RangeGridQuadrilateralsOfFilledCells) {
  // Cells: row 0 holds vertices 4 0 5, row 1 holds 2 1 3.
  const std::vector<Tri> both = {{4, 0, 1}, {1, 2, 4}, {0, 5, 3}, {3, 1, 0}};
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::vector<double>>> records;
    std::vector<Tri> expected;
  };
  // A corner cell belongs to one quadrilateral and a middle cell to both, so emptying it removes
  // one or two of them. A cell with two indices counts as empty, not as an error.
  const Case cases[] = {
      {"all filled", {}, both},
      {"corner cell (0, 0) empty", {{0, {}}}, {{0, 5, 3}, {3, 1, 0}}},
      {"corner cell (2, 1) holds two indices", {{5, {3, 3}}}, {{4, 0, 1}, {1, 2, 4}}},
      {"middle cell (1, 0) empty", {{1, {}}}, {}},
      {"middle cell (1, 1) empty", {{4, {}}}, {}},
  };
  for (const Case& c : cases) {
    for (const Format f : allFormats) {
      SCOPED_TRACE(c.what);
      const ReadResult r = readBytes(grid3x2(f, c.records));
      EXPECT_EQ(r.result, 1);
      EXPECT_EQ(r.triangles, c.expected);
    }
  }
}

TEST(MeshReader, RangeGridQuadrilateralsGoColumnByColumn) {
  // 3 x 3 cells, vertex 3r + c at (c, r): columns of quadrilaterals, each
  // from row 0 down.
  std::vector<std::array<double, 3>> vertices;
  for (int v = 0; v < 9; ++v) vertices.push_back({double(v % 3), double(v / 3), 0});
  PlyBuilder b;
  b.objInfo("num_cols 3").objInfo("num_rows 3");
  addVertices(b, vertices);
  b.element("range_grid", {list("uchar", "int", "vertex_indices")});
  // Here each cell holds the vertex of its own number, so the expected triangles can be read as
  // cells.
  for (int v = 0; v < 9; ++v) b.record({{double(v)}});
  const ReadResult r = readBytes(b.bytes(Format::binaryBigEndian));
  EXPECT_EQ(r.result, 1);
  // The quadrilateral 3, 4, 7, 6 below the first one comes before its right-hand neighbour 1, 2,
  // 5, 4; going row by row would exchange the two.
  EXPECT_EQ(r.triangles, (std::vector<Tri>{{0, 1, 4}, {4, 3, 0}, {3, 4, 7}, {7, 6, 3},
                                           {1, 2, 5}, {5, 4, 1}, {4, 5, 8}, {8, 7, 4}}));
}

TEST(MeshReader, RangeGridSizeFromObjInfo) {
  const std::vector<Tri> both = {{4, 0, 1}, {1, 2, 4}, {0, 5, 3}, {3, 1, 0}};
  // The last line with a number wins; a keyword without a number changes
  // nothing; blanks around keyword and number do not matter.
  const ReadResult r = readBytes(grid3x2(
      Format::ascii, {}, {"num_cols 2", "  num_rows\t 5  ", "num_cols  3 ", "num_rows 2", "num_rows", "num_cols x"}));
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.triangles, both);

  // Rows and columns swapped: the count fits, so the same six records make
  // a 2 x 3 grid, one column of two quadrilaterals (of other shapes, whose
  // diagonals 1-3 are the shorter ones).
  const ReadResult swapped = readBytes(grid3x2(Format::ascii, {}, {"num_cols 2", "num_rows 3"}));
  EXPECT_EQ(swapped.result, 1);
  EXPECT_EQ(swapped.triangles, (std::vector<Tri>{{4, 0, 5}, {5, 0, 2}, {5, 2, 1}, {1, 2, 3}}));

  // Without the lines the grid is 0 x 0: only an empty element is accepted.
  PlyBuilder empty;
  addVertices(empty, squareVertices);
  empty.element("range_grid", {list("uchar", "int", "vertex_indices")});
  const ReadResult none = readBytes(empty.bytes(Format::binaryLittleEndian));
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.err, "");
  EXPECT_TRUE(none.triangles.empty());
}

TEST(MeshReader, RangeGridOfTheWrongSizeIsUnreadableButKeepsWhatCameBefore) {
  struct Case {
    std::vector<std::string> objInfo;
    std::string message;
  };
  // The signs have to be checked separately from the product: -2 times -3 is 6, which equals the
  // number of records. The value 99999999999 does not fit 32 bits and must be refused instead of
  // being cut to some other number.
  const Case cases[] = {
      {{"num_cols 3", "num_rows 3"}, "Number of grid cells not equal to width * height: 6 != 9 ( 3 * 3 )\n"},
      {{}, "Number of grid cells not equal to width * height: 6 != 0 ( 0 * 0 )\n"},
      {{"num_cols -2", "num_rows -3"}, "Bad grid size for element 'range_grid'"},
      {{"num_cols -6", "num_rows 0"}, "Bad grid size for element 'range_grid'"},
      // 2^16 x 2^16 would wrap to 0 cells in 32 bits.
      {{"num_cols 65536", "num_rows 65536"}, "Bad grid size for element 'range_grid'"},
      {{"num_cols 99999999999", "num_rows 2"}, "Bad grid size for element 'range_grid'"},
  };
  for (const Case& c : cases) {
    PlyBuilder b;
    for (const std::string& text : c.objInfo) b.objInfo(text);
    addVertices(b, squareVertices);
    // This face is read before the grid fails, and its two triangles must still be there
    // afterwards.
    addFaces(b, {{0, 1, 2, 3}});
    b.element("range_grid", {list("uchar", "int", "vertex_indices")});
    for (int cell = 0; cell < 6; ++cell) b.record({{double(cell)}});
    const ReadResult r = readBytes(b.bytes(Format::binaryBigEndian));
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.vertices.size(), squareVertices.size());
    EXPECT_EQ(r.triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
  }
  // Dimensions of 65536 x 65536 over no records at all.
  PlyBuilder b;
  b.objInfo("num_cols 65536").objInfo("num_rows 65536");
  addVertices(b, squareVertices);
  b.element("range_grid", {list("uchar", "int", "vertex_indices")});
  const ReadResult r = readBytes(b.bytes(Format::ascii));
  EXPECT_EQ(r.result, 0);
  EXPECT_NE(r.err.find("65536 * 65536"), std::string::npos) << r.err;
}

TEST(MeshReader, IndicesOutsideTheVertexArrayMakeTheFileUnreadable) {
  struct Case {
    const char* element;
    Record record;
    int badIndex;
  };
  // The six vertices make 0 to 5 valid, so 6 is the first index beyond the end. In a face -1 is an
  // error, although in a strip it marks a restart. The largest 32-bit value would overflow if the
  // reader added one to it before comparing.
  const Case cases[] = {
      {"face", {{0, 1, 6}}, 6},
      {"face", {{-1, 1, 2, 3}}, -1},
      {"face", {{0, 1, 2, 3, 2147483647.0}}, 2147483647},
      {"tristrips", {{0, 1, 2, -1, 3, 4, 6}}, 6},
      {"range_grid", {{-5}}, -5},
      {"range_grid", {{600}}, 600},
  };
  for (const Case& c : cases) {
    for (const Format f : allFormats) {
      SCOPED_TRACE(c.element);
      PlyBuilder b;
      b.objInfo("num_cols 1").objInfo("num_rows 2");
      addVertices(b, squareVertices);
      if (std::string(c.element) == "face") {
        b.element("face", {list("uchar", "int", "vertex_indices")});
        // The first face is valid, yet the test expects no triangles at all: an element with a bad
        // index contributes nothing, not even its good records.
        b.record({{0, 1, 2}}).record(c.record);
      } else if (std::string(c.element) == "tristrips") {
        b.element("tristrips", {list("int", "int", "vertex_indices")});
        b.record(c.record);
      } else {
        // A 2 x 2 grid whose cell (1, 1) holds the index.
        b = PlyBuilder();
        b.objInfo("num_cols 2").objInfo("num_rows 2");
        addVertices(b, squareVertices);
        b.element("range_grid", {list("uchar", "int", "vertex_indices")});
        // The four cells form one quadrilateral, and the bad index sits in the last record, after
        // three good ones.
        b.record({{0}}).record({{1}}).record({{3}}).record(c.record);
      }
      const ReadResult r = readBytes(b.bytes(f));
      EXPECT_EQ(r.result, 0);
      const std::string expected = "Vertex index " + std::to_string(c.badIndex) + " in element '" +
                                   c.element + "' is out of range";
      EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
      EXPECT_TRUE(r.triangles.empty());
    }
  }
}

TEST(MeshReader, IndicesAreCheckedAgainstAVertexElementThatComesLater) {
  PlyBuilder b;
  // The faces come first in the file, so their indices cannot be judged until the vertex count is
  // known. Index 5 is the last valid one.
  addFaces(b, {{0, 1, 5}});
  addVertices(b, squareVertices);
  const ReadResult r = readBytes(b.bytes(Format::binaryLittleEndian));
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.triangles, (std::vector<Tri>{{0, 1, 5}}));

  PlyBuilder noVertices;
  // Without a vertex element there are no vertices, so even index 0 is out of range.
  addFaces(noVertices, {{0, 1, 2}});
  const ReadResult bad = readBytes(noVertices.bytes(Format::ascii));
  EXPECT_EQ(bad.result, 0);
  EXPECT_NE(bad.err.find("Vertex index 0 in element 'face'"), std::string::npos) << bad.err;
}

TEST(MeshReader, FacesOfMoreThan255CornersMakeTheFileUnreadable) {
  // An int count of 255 is read whole; 300 is refused rather than cut to
  // its low 8 bits (44 corners).
  for (const int corners : {255, 300}) {
    std::vector<std::array<double, 3>> vertices(corners);
    std::vector<double> face(corners);
    for (int i = 0; i < corners; ++i) {
      const double angle = 2 * 3.14159265358979 * i / corners;
      vertices[i] = {std::cos(angle), std::sin(angle), 0};
      // Runs backwards, so the polygon read back must keep the file's index order and not simply
      // count upwards.
      face[i] = corners - 1 - i;
    }
    PlyBuilder b;
    addVertices(b, vertices);
    b.element("face", {list("int", "int", "vertex_indices")});
    b.record({face});
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("big.ply"), b.bytes(Format::binaryLittleEndian));
    std::vector<MeshVertex> readVertices;
    // Reads polygons instead of triangles, so that the corner list can be compared before any
    // cutting.
    std::vector<MeshPolygon> polygons;
    PlyFormat format = 0;
    testing::internal::CaptureStderr();
    // The name is passed without its extension, and the message must repeat it in that form.
    const int result = readPolygonMesh(dir.file("big"), readVertices, polygons, inputMeshVertexProperties,
                                       inputMeshVertexPropertyCount, format);
    const std::string err = testing::internal::GetCapturedStderr();
    if (corners == 255) {
      EXPECT_EQ(result, 1);
      ASSERT_EQ(polygons.size(), 1u);
      EXPECT_EQ(polygons[0], MeshPolygon(face.begin(), face.end()));
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(polygons.empty());
      EXPECT_EQ(err, "Face 0 of element 'face' in " + dir.file("big") + " has 300 vertex indices, more than 255\n");
    }
  }
}

TEST(MeshReader, ScanMeshColoursFromEitherPropertySet) {
  PlyBuilder b;
  b.element("vertex", {scalar("float", "x"), scalar("float", "y"), scalar("float", "z"),
                       scalar("uchar", "diffuse_red"), scalar("uchar", "diffuse_green"),
                       scalar("uchar", "diffuse_blue"), scalar("float", "red")});
  // Values follow the property order, so 99.5 belongs to the float property red and 255 to
  // diffuse_red. Both feed field 3.
  b.record({{1}, {2}, {3}, {255}, {0}, {17}, {99.5}});
  b.element("face", {list("uchar", "int", "vertex_indices")});
  PlyBuilder plain;
  plain.element("vertex", {scalar("float", "x"), scalar("float", "y"), scalar("float", "z"),
                           scalar("uchar", "red"), scalar("uchar", "green"), scalar("uchar", "blue")});
  plain.record({{1}, {2}, {3}, {255}, {0}, {17}});
  for (const Format f : allFormats) {
    const ReadResult r = readBytes(b.bytes(f), true);
    ASSERT_EQ(r.vertices.size(), 1u);
    // "red" comes after "diffuse_red" in the file and wins.
    EXPECT_EQ(r.vertices[0].values[3], 99.5f);
    // Green and blue occur only in the diffuse set, so those values stay even though red was
    // overwritten by the other set.
    EXPECT_EQ(r.vertices[0].values[4], 0.0f);
    EXPECT_EQ(r.vertices[0].values[5], 17.0f);
    const ReadResult p = readBytes(plain.bytes(f), true);
    ASSERT_EQ(p.vertices.size(), 1u);
    // Colours keep their stored range: 255 arrives as 255 and is not scaled to 1.
    const float expected[6] = {1, 2, 3, 255, 0, 17};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p.vertices[0][k], expected[k]);
  }
}

TEST(MeshReader, MissingFilesAndOtherFilesAreUnreadableWithoutAMessage) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("text.ply"), "not a ply file\n");
  PlyBuilder b;
  addVertices(b, squareVertices);
  addFaces(b, {{0, 1, 2}});
  testsupport::writeFile(dir.file("mesh.ply"), b.bytes(Format::ascii));
  // No such file, a file that is not PLY, and the same file found through the added extension.
  for (const std::string name : {"absent", "text.ply", "text"}) {
    // The arrays start with leftovers; the triangle list must be emptied even when nothing can be
    // read.
    std::vector<MeshVertex> vertices(2);
    std::vector<Triangle> triangles(2);
    PlyFormat format = -7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readTriangleMesh(dir.file(name), vertices, triangles, inputMeshVertexProperties,
                               inputMeshVertexPropertyCount, format),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A failed open leaves the caller's format as it was.
    EXPECT_EQ(format, -7);
    EXPECT_TRUE(triangles.empty());
  }
  // The name without its extension finds mesh.ply.
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  PlyFormat format = -7;
  EXPECT_EQ(readTriangleMesh(dir.file("mesh"), vertices, triangles, inputMeshVertexProperties,
                             inputMeshVertexPropertyCount, format),
            1);
  EXPECT_EQ(format, PLY_ASCII);
  EXPECT_EQ(asTris(triangles), (std::vector<Tri>{{0, 1, 2}}));
}

TEST(MeshReader, AnElementDeclaredTwiceMakesTheFileUnreadable) {
  PlyBuilder b;
  addVertices(b, squareVertices);
  addFaces(b, {{0, 1, 2}});
  // The second declaration has another property layout and a valid record. Its triangle (2, 3, 0)
  // must not appear, while the one from the first face element is kept although the read fails.
  b.element("face", {scalar("double", "weight"), list("int", "int", "vertex_indices")});
  b.record({{1.5}, {2, 3, 0}});
  const ReadResult r = readBytes(b.bytes(Format::binaryLittleEndian));
  EXPECT_EQ(r.result, 0);
  EXPECT_NE(r.err.find("Element 'face' is declared more than once"), std::string::npos) << r.err;
  EXPECT_EQ(r.triangles, (std::vector<Tri>{{0, 1, 2}}));
}

}  // namespace
