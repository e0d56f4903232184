// Range grids of 500 x 500 cells: reading the binary PLY file, reading and
// placing a grid with its raster projection fitted once or (as the colour
// pass once did) twice, fitting the raster projection, and bilinear
// sampling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "io/RangeGrid.h"
#include "io/RangeGridPly.h"

namespace {

// Cells per side for the in-memory grids and the file alike. BM_Sample's wrap-around also relies
// on it being larger than the sampling steps.
constexpr int kSide = 500;

// Scanner-frame vertex of cell (c, r) of a pinhole raster looking at a
// tilted plane.
GridVertex cellVertex(int c, int r) {
  // Subtracting 249.5 centres the raster, so u and v run symmetrically from -0.311875 at index 0
  // to +0.311875 at index 499.
  const double u = (c - 0.5 * (kSide - 1)) / 800.0, v = (r - 0.5 * (kSide - 1)) / 800.0;
  // Depth stays between about 4.77 and 5.23, so it is positive everywhere. Since x = u * z and y =
  // v * z, dividing by z gives back u and v, which are linear in c and r.
  const double z = 5 + 0.5 * u - 0.25 * v;
  GridVertex vertex;
  vertex.position = {float(u * z), float(v * z), float(z)};
  vertex.normal = {0, 0, -1};
  // Whole numbers from 0 to 255, so GridFile can narrow them to bytes without loss.
  vertex.color = {float(c % 256), float(r % 256), 128};
  return vertex;
}

template <class Real>
RangeGrid<Real> planeGrid() {
  // The projection is not set here; BM_FitProjection computes it from the vertices, cells and
  // transform.
  RangeGrid<Real> grid;
  grid.transform.makeIdentity();
  grid.transform(0, 3) = 1;
  grid.indexGrid.resize(kSide, kSide);
  for (int r = 0; r < kSide; r++)
    for (int c = 0; c < kSide; c++) {
      // Skipped cells keep the value resize gave them. The pattern shifts from row to row: row 0
      // skips columns 0, 17, 34, row 1 skips 14, 31, 48.
      if ((c + 3 * r) % 17 == 0) continue;  // a few holes
      // Taken before push_back, when the size equals the index the new vertex will get.
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      // Vertices are stored already moved by the transform, here 1 along x.
      grid.vertices.push_back(transformGridVertex(cellVertex(c, r), grid.transform));
    }
  return grid;
}

// A binary little-endian range-grid file of the plane, in a temporary folder.
class GridFile {
 public:
  GridFile() {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    folder_ = folder;
    path_ = folder_ + "/grid.ply";
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    const int count = kSide * kSide;
    // The records that follow must match this header byte for byte: 27 bytes per vertex (six
    // floats, three colour bytes) and 5 per cell (a count byte, one int).
    std::fprintf(file,
                 "ply\nformat binary_little_endian 1.0\nobj_info num_cols %d\nobj_info num_rows %d\n"
                 "element vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                 "property float nx\nproperty float ny\nproperty float nz\nproperty uchar red\n"
                 "property uchar green\nproperty uchar blue\nelement range_grid %d\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 kSide, kSide, count, count);
    for (int r = 0; r < kSide; r++)
      for (int c = 0; c < kSide; c++) {
        const GridVertex v = cellVertex(c, r);
        // Copies position and normal in one go, so they must be the first six floats of
        // GridVertex, in that order. The bytes go out in host order, which has to be little-endian
        // to agree with the header.
        std::fwrite(&v, sizeof(float), 6, file);
        const unsigned char color[3] = {static_cast<unsigned char>(v.color.x),
                                        static_cast<unsigned char>(v.color.y), 128};
        std::fwrite(color, 1, 3, file);
      }
    // Every cell is filled, unlike in planeGrid: vertices were written row by row, so cell k
    // refers to vertex k.
    for (std::int32_t k = 0; k < count; k++) {
      const unsigned char one = 1;
      std::fwrite(&one, 1, 1, file);
      std::fwrite(&k, sizeof k, 1, file);
    }
    std::fclose(file);
  }
  // The file goes first, since rmdir only removes an empty folder.
  ~GridFile() {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

void BM_ReadRangeGridPly(benchmark::State& state) {
  const GridFile file;
  for (auto _ : state) {
    // Fresh containers in each iteration, so their allocation is part of the measured time.
    std::vector<GridVertex> vertices;
    IndexGrid grid;
    PlyFormat format = 0;
    benchmark::DoNotOptimize(readRangeGridPly(file.path().c_str(), vertices, grid, format));
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ReadRangeGridPly)->Unit(benchmark::kMillisecond);

// RangeGrid::read fits the raster projection once and keeps it; the colour
// pass used to fit it a second time. The two side by side, with the refit
// checked to give the projection kept.
template <class Real>
void readGrid(benchmark::State& state, bool refit) {
  const GridFile file;
  for (auto _ : state) {
    RangeGrid<Real> grid;
    if (!grid.read(file.path().c_str(), nullptr)) {
      state.SkipWithError("the grid file could not be read");
      break;
    }
    if (!refit) {
      benchmark::DoNotOptimize(grid.projection);
      continue;
    }
    const XForm4x4<Real> again = grid.fitProjection();
    // Compared exactly, without a tolerance: both fits start from the same grid data.
    for (int i = 0; i < 16; i++)
      if (again.elements[i] != grid.projection.elements[i]) state.SkipWithError("the refit differs");
    benchmark::DoNotOptimize(again);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

template <class Real>
void BM_ReadRangeGridFittedOnce(benchmark::State& state) {
  readGrid<Real>(state, false);
}
BENCHMARK_TEMPLATE(BM_ReadRangeGridFittedOnce, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadRangeGridFittedOnce, double)->Unit(benchmark::kMillisecond);

template <class Real>
void BM_ReadRangeGridFittedTwice(benchmark::State& state) {
  readGrid<Real>(state, true);
}
BENCHMARK_TEMPLATE(BM_ReadRangeGridFittedTwice, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadRangeGridFittedTwice, double)->Unit(benchmark::kMillisecond);

template <class Real>
void BM_FitProjection(benchmark::State& state) {
  const RangeGrid<Real> grid = planeGrid<Real>();
  for (auto _ : state) benchmark::DoNotOptimize(grid.fitProjection());
  // Counts vertices rather than cells; the holes leave about 235,300 of 250,000.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.vertices.size()));
}
BENCHMARK_TEMPLATE(BM_FitProjection, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FitProjection, double)->Unit(benchmark::kMillisecond);

void BM_Sample(benchmark::State& state) {
  const RangeGrid<float> grid = planeGrid<float>();
  double s = 0.37, t = 0.61;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid.sample(s, t));
    // Fractional steps vary the position within a cell. Both are below kSide, so one subtraction
    // brings the coordinate back into range: 499.5 + 7.13 = 506.63 becomes 6.63.
    s += 7.13;
    t += 3.71;
    if (s >= kSide) s -= kSide;
    if (t >= kSide) t -= kSide;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sample);

}  // namespace

BENCHMARK_MAIN();
