// Ray-cast scans of a test scene: the range grid a scanner records and the
// coloured scan mesh made from it.
#ifndef VELMORA_TESTS_SUPPORT_SCENESCANS_H
#define VELMORA_TESTS_SUPPORT_SCENESCANS_H

#include <vector>

#include "support/FixtureMath.h"
#include "support/SceneFixture.h"

namespace fixture {

// One ray hit of a scan.
struct ScanPoint {
  Vec3 scannerPosition;  // scanner frame
  Vec3 scannerNormal;    // scanner frame, unit, outward (towards the scanner)
  Vec3 meshPosition;     // mesh frame
  Vec3 meshNormal;       // mesh frame
  Vec3 color;            // scanColor(scene.color, meshPosition, gain), not rounded
  int surface = -1;      // SurfaceId
  int column = 0, row = 0;
};

struct RangeGridData {
  int width = 0, height = 0;
  // Row-major cells: cells[row * width + column] is an index into points,
  // or -1 for a ray that hit nothing. Points are numbered in that same order.
  std::vector<int> cells;
  std::vector<ScanPoint> points;

  int cell(int column, int row) const { return cells[row * width + column]; }
};

// Casts one ray per raster cell of the scanner into the scene.
RangeGridData castRangeGrid(const Scene& scene, const Scanner& scanner);

struct ScanMeshData {
  std::vector<ScanPoint> points;        // the grid points some face uses, in grid order
  std::vector<std::vector<int>> faces;  // indices into points
};

// Triangulates a range grid: every 2 x 2 block of filled cells on the same
// surface becomes one quadrilateral (quads) or two triangles split along the
// (c, r)-(c+1, r+1) diagonal; faces are wound so that their normal faces the
// scanner. Blocks that straddle two surfaces (a depth jump) give nothing.
ScanMeshData triangulateRangeGrid(const RangeGridData& grid, const Scanner& scanner, bool quads = false);

}  // namespace fixture

#endif
