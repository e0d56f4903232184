// The warning for scans whose colours, stored as float, all lie within
// 0..1 (colours are read on the 0 to 255 scale), on both scan kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/RangeGrid.h"
#include "io/ScanMesh.h"
#include "support/SceneFiles.h"
#include "support/TestSupport.h"

namespace {

// Three points on the rays of a 2 x 2 raster (one cell empty), as a range
// grid and as a scan mesh of one triangle, with the given colours.
fixture::RangeGridData gridWith(const std::vector<fixture::Vec3>& colors) {
  fixture::RangeGridData data;
  data.width = 2;
  data.height = 2;
  data.cells = {0, 1, 2, -1};
  const int cellOf[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int k = 0; k < 3; k++) {
    fixture::ScanPoint p;
    p.scannerPosition = {(0.1 + 0.05 * cellOf[k][0]) * 3, (0.1 + 0.05 * cellOf[k][1]) * 3, 3};
    p.meshPosition = p.scannerPosition;
    p.scannerNormal = p.meshNormal = {0, 0, -1};
    p.color = colors[k];
    data.points.push_back(p);
  }
  return data;
}

}  // namespace

TEST(UnitScaleColors, FloatColoursAllWithinZeroToOneAreWarnedOf) {
  struct Case {
    const char* name;
    bool floatColors;
    std::vector<fixture::Vec3> colors;
    bool warned;
  };
  const Case cases[] = {
      {"float, all within 0..1", true, {{0, 0.5, 1}, {0.25, 0.25, 0.25}, {1, 1, 0}}, true},
      {"float, 0..255", true, {{0, 50, 255}, {25, 25, 25}, {100, 100, 0}}, false},
      {"float, one channel above 1", true, {{0, 0.5, 1}, {0.25, 1.5, 0.25}, {1, 1, 0}}, false},
      {"float, one channel below 0", true, {{0, 0.5, 1}, {0.25, -0.5, 0.25}, {1, 1, 0}}, false},
      {"uchar 0 and 1 (a dark scan, not a scale)", false, {{0, 1, 1}, {0, 0, 0}, {1, 1, 0}}, false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::PlyOptions options;
    options.floatColors = c.floatColors;
    const fixture::RangeGridData data = gridWith(c.colors);
    const std::string gridPath = dir.file("grid.ply"), meshPath = dir.file("mesh.ply");
    ASSERT_TRUE(fixture::writeRangeGrid(gridPath, data, options));
    fixture::ScanMeshData mesh;
    mesh.points = data.points;
    mesh.faces = {{0, 1, 2}};
    ASSERT_TRUE(fixture::writeScanMesh(meshPath, mesh, fixture::Frame::Mesh, options));
    const std::string warning = "Warning: every colour of %s lies within 0..1, but colours are read on the 0 to 255 scale\n";

    RangeGrid<float> grid;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(grid.read(gridPath.c_str(), nullptr));
    const std::string gridMessage = testing::internal::GetCapturedStderr();
    ScanMesh scan;
    testing::internal::CaptureStderr();
    EXPECT_EQ(scan.read(meshPath), 1);
    const std::string meshMessage = testing::internal::GetCapturedStderr();
    for (const auto& [message, path] : {std::pair{gridMessage, gridPath}, std::pair{meshMessage, meshPath}}) {
      std::string expected = warning;
      expected.replace(expected.find("%s"), 2, path);
      EXPECT_EQ(message, c.warned ? expected : "") << path;
    }
    // The colours are used as they are.
    EXPECT_EQ(grid.vertices[1].color.y, static_cast<float>(c.floatColors ? c.colors[1].y : fixture::storedColor(c.colors[1].y)));
  }
}
