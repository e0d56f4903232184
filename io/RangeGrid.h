// A range-grid scan: a raster of cells that refer to scan vertices, with the
// transform that places the scan in the input mesh's frame.
#ifndef VELMORA_IO_RANGEGRID_H
#define VELMORA_IO_RANGEGRID_H

#include <cstdint>
#include <vector>

#include "geometry/Point3.h"
#include "geometry/XForm.h"
#include "io/GridVertex.h"
#include "io/IndexGrid.h"

// The bilinear lookup of a range grid at a raster point. An invalid sample
// has valid 0 and all nine values 0.
struct GridSample {
  std::int32_t valid = 0;
  Point3<float> position;
  Point3<float> normal;
  Point3<float> color;
};

template <class Real>
class RangeGrid {
 public:
  // Scanner frame -> input mesh frame; all zero until read.
  XForm4x4<Real> transform;
  IndexGrid indexGrid;
  // Positions and normals in the input mesh's frame once read.
  std::vector<GridVertex> vertices;
  // The raster projection (fitProjection) as read fitted it; all zero until
  // then. A grid made otherwise than by read sets it itself.
  XForm4x4<Real> projection;

  // Reads the scan file and the transform file (none: the identity), empties
  // the cells whose vertex lies exactly at (0, 0, 0) in the file (scanners
  // that export cells without a return that way), moves every vertex into
  // the input mesh's frame and fits the raster projection into
  // `projection`; true when both files were read and the projection could
  // be fitted. Otherwise false after a message on standard error naming the
  // file ("Failed to fit the raster projection (no filled cell with a finite
  // position, or a singular system) of: %s\n" when the fit fails); the grid
  // then has no cells, so it gives no valid sample.
  bool read(const char* scanFileName, const char* transformFileName);

  // The map from (x/z, y/z, 1) of a scanner-frame point to (column, row, 1),
  // fitted by least squares over the filled cells whose scanner-frame x/z
  // and y/z are finite, leaving out far outliers: for a mesh-frame point p
  // and q = transformPoint(P, transformPoint(inverse of transform, p)), the
  // point falls on column q.x / q.z and row q.y / q.z. Its elements are not
  // all finite when no such cell exists or the system is singular.
  //
  // Far outliers are found against a fit made of medians (the slopes from
  // cells next to each other in the raster, then the offsets): a cell is one
  // when its ray falls farther from its own cell, in raster cells, than 1000
  // times the median over the cells and than one cell. When there are any,
  // the least-squares fit is made without them; otherwise it is the plain
  // fit over all the cells.
  XForm4x4<Real> fitProjection() const;

  // Bilinear interpolation of the four cells round (column, row). Valid only
  // when the point lies in the raster with its cell and the three cells
  // after it in column and row filled, and all nine values are finite.
  GridSample sample(double column, double row) const;

  // The sample spacing where sample(column, row) is taken: the shortest of
  // the four edges between its four cells' positions, in the input mesh's
  // frame (float differences, the lengths in double), so that one cell off
  // the surface (a no-return point, an occluder's edge) does not widen it;
  // 0 where no such four cells are filled.
  double sampleSpacing(double column, double row) const;

 private:
  // Empties the cells whose vertex position is exactly (0, 0, 0).
  void emptyNoReturnCells();
  // The vertex of a cell, or null for an empty cell.
  const GridVertex* cellVertex(int column, int row) const;
};

#endif
