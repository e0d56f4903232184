// Files of a test scene in the formats the program reads: the input mesh,
// range-grid scans, coloured scan meshes, transform files and list files.
// All PLY files are written by PlyFixtureWriter, not by the program's own
// PLY code. Paths are used as given (no ".ply" is appended).
//
// Examples are for defaultScene() and its scanner 0.
//
// Input mesh (writeInputMesh of surfaceMesh(scene)), ASCII, default options:
//   ply
//   format ascii 1.0
//   comment scene fixture mesh
//   element vertex 1492
//   property float x
//   property float y
//   property float z
//   element face 2976
//   property list uchar int vertex_indices
//   end_header
//
// Range grid (writeRangeGrid): positions and unit normals in the scanner's
// frame (the transform file holds Scanner::pose()), colours as uchar
// (storedColor of gain * colour), one vertex per hit in row order, and one
// "range_grid" record per cell in row order ("1 k" for vertex k, "0" for a
// cell whose ray missed):
//   ply
//   format binary_little_endian 1.0
//   comment scene fixture range grid
//   obj_info num_cols 64
//   obj_info num_rows 48
//   element vertex 1063
//   property float x
//   property float y
//   property float z
//   property float nx
//   property float ny
//   property float nz
//   property uchar red
//   property uchar green
//   property uchar blue
//   element range_grid 3072
//   property list uchar int vertex_indices
//   end_header
//
// Scan mesh (writeScanMesh): vertex x y z red green blue, face
// vertex_indices, in the mesh frame or in the scanner's frame:
//   ply
//   format binary_big_endian 1.0
//   comment scene fixture scan mesh
//   element vertex 1063
//   property float x
//   property float y
//   property float z
//   property uchar red
//   property uchar green
//   property uchar blue
//   element face 1924
//   property list uchar int vertex_indices
//   end_header
//
// PlyOptions vary these for reader tests: the second type words ("float32",
// "uint8", "int32"), float colours 0..255 in place of uchar, "diffuse_red"
// and so on in place of "red", extra vertex properties the readers must
// skip (a float "confidence" before x; nx ny nz on meshes that lack them,
// colours on the input mesh, and a uchar "intensity" after everything), and
// a "camera" element before all others (two records: float px py pz, uchar
// id, list uchar int tags).
#ifndef VELMORA_TESTS_SUPPORT_SCENEFILES_H
#define VELMORA_TESTS_SUPPORT_SCENEFILES_H

#include <string>
#include <vector>

#include "support/FixtureMath.h"
#include "support/PlyFixtureWriter.h"
#include "support/SceneFixture.h"
#include "support/SceneScans.h"
#include "support/SurfaceMesh.h"

namespace fixture {

struct PlyOptions {
  PlyStorage storage = PlyStorage::Ascii;
  bool secondTypeWords = false;
  bool floatColors = false;
  bool diffuseColorNames = false;
  bool extraVertexProperties = false;
  bool unknownElement = false;
};

// The frame the positions of a scan file are written in.
enum class Frame { Scanner, Mesh };

// The value a colour channel is stored as in uchar files: rounded to
// nearest, within [0, 255].
int storedColor(double channel);

bool writeInputMesh(const std::string& path, const PolygonMesh& mesh, const PlyOptions& options = {});

bool writeRangeGrid(const std::string& path, const RangeGridData& grid, const PlyOptions& options = {},
                    Frame frame = Frame::Scanner);
bool writeRangeGrid(const std::string& path, const Scene& scene, const Scanner& scanner,
                    const PlyOptions& options = {});

bool writeScanMesh(const std::string& path, const ScanMeshData& mesh, Frame frame,
                   const PlyOptions& options = {});
bool writeScanMesh(const std::string& path, const Scene& scene, const Scanner& scanner, Frame frame,
                   const PlyOptions& options = {}, bool quads = false);

// Sixteen numbers, four per line, row by row: the map from a scan's frame to
// the mesh frame (Scanner::pose(), or the identity for mesh-frame scans).
bool writeTransform(const std::string& path, const Mat4& matrix);

// One name per line.
bool writeList(const std::string& path, const std::vector<std::string>& names);

enum class ScanKind { RangeGrid, ScanMesh };

struct ScanSetOptions {
  ScanKind kind = ScanKind::RangeGrid;
  PlyOptions ply;
  Frame frame = Frame::Scanner;  // scan meshes only; range grids are always in the scanner's frame
  bool quads = false;            // scan meshes only
  std::string stem = "scan";
};

struct ScanSet {
  std::vector<std::string> scans;       // <folder>/<stem><i>.ply
  std::vector<std::string> transforms;  // <folder>/<stem><i>.xf
  std::string scanList;                 // <folder>/<stem>s.txt
  std::string transformList;            // <folder>/<stem>-xforms.txt
};

// Writes one scan and one transform file per scanner of the scene and the
// two list files. Throws std::runtime_error when a file cannot be written.
ScanSet writeScanSet(const std::string& folder, const Scene& scene, const ScanSetOptions& options = {});

}  // namespace fixture

#endif
