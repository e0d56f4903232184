/*
 * Turns scene geometry held in memory into files on disk: PLY meshes and range grids, pose
 * matrices and name lists. The PLY writers fill a MeshFile and hand it to save(), which declares
 * the full header before it gives a single record. The describe and write functions form pairs
 * that must test the same options in the same order, since values reach PlyFixtureWriter without a
 * property name. writeScanSet() runs the writers once per scanner and then lists the files; the
 * false that a failed writer returns becomes an exception there.
 */
#include "support/SceneFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace fixture {

namespace {

// What a vertex table carries besides x, y, z.
struct VertexLayout {
  bool normals = false;
  bool colors = false;
};

// All three fields are filled even when a file has no use for them; the layout and the options
// decide which are written.
struct VertexValues {
  Vec3 position;
  Vec3 normal;
  Vec3 color;  // 0..255, unrounded
};

void describeUnknownElement(PlyFixtureWriter& ply, const PlyOptions& options) {
  if (!options.unknownElement) return;
  // The count of 2 must match the loop in writeUnknownElement(), or later values would land in the
  // wrong element.
  ply.element("camera", 2);
  ply.property(PlyType::Float, "px");
  ply.property(PlyType::Float, "py");
  ply.property(PlyType::Float, "pz");
  ply.property(PlyType::UChar, "id");
  ply.listProperty(PlyType::UChar, PlyType::Int, "tags");
}

void writeUnknownElement(PlyFixtureWriter& ply, const PlyOptions& options) {
  if (!options.unknownElement) return;
  for (int k = 0; k < 2; ++k) {
    ply.value(0.25 + k);
    ply.value(-1.5);
    ply.value(1e3 * (k + 1));
    ply.value(7 + k);
    // Round brackets pick the count-and-value constructor: k = 0 gives {-3}, k = 1 gives {-4, -4}.
    // As the lengths differ, a reader cannot skip this element with one fixed record size.
    ply.list(std::vector<int>(k + 1, -3 - k));
  }
}

// With extra properties, normals and colours are added where the layout
// lacks them, so every table gets something to skip.
void describeVertices(PlyFixtureWriter& ply, long long count, VertexLayout layout, const PlyOptions& options) {
  ply.element("vertex", count);
  // Standing before x, this moves the coordinates away from the start of the record, so a reader
  // has to find them by name.
  if (options.extraVertexProperties) ply.property(PlyType::Float, "confidence");
  for (const char* name : {"x", "y", "z"}) ply.property(PlyType::Float, name);
  if (layout.normals || options.extraVertexProperties)
    for (const char* name : {"nx", "ny", "nz"}) ply.property(PlyType::Float, name);
  if (layout.colors || options.extraVertexProperties) {
    const PlyType type = options.floatColors ? PlyType::Float : PlyType::UChar;
    const std::string prefix = options.diffuseColorNames ? "diffuse_" : "";
    for (const char* name : {"red", "green", "blue"}) ply.property(type, prefix + name);
  }
  if (options.extraVertexProperties) ply.property(PlyType::UChar, "intensity");
}

// Gives one record in exactly the order describeVertices() declares it; a property added there
// needs its value here at the same place.
void writeVertex(PlyFixtureWriter& ply, const VertexValues& v, VertexLayout layout, const PlyOptions& options) {
  if (options.extraVertexProperties) ply.value(0.75);
  for (int a = 0; a < 3; ++a) ply.value(v.position[a]);
  if (layout.normals || options.extraVertexProperties)
    for (int a = 0; a < 3; ++a) ply.value(v.normal[a]);
  // Float files keep the fraction, uchar files the rounded value: 127.6 is stored as 127.6 or as
  // 128.
  if (layout.colors || options.extraVertexProperties)
    for (int a = 0; a < 3; ++a) ply.value(options.floatColors ? v.color[a] : storedColor(v.color[a]));
  if (options.extraVertexProperties) ply.value(200);
}

// Position and normal must come from the same frame; the colour does not depend on the frame.
VertexValues scanVertex(const ScanPoint& p, Frame frame) {
  if (frame == Frame::Scanner) return {p.scannerPosition, p.scannerNormal, p.color};
  return {p.meshPosition, p.meshNormal, p.color};
}

// The one shape all three files share: optional unknown element, a vertex
// table, then one list element.
struct MeshFile {
  std::string comment;
  std::vector<std::string> objInfo;
  VertexLayout layout;
  std::vector<VertexValues> vertices;
  std::string faceElement;
  // One list per record of faceElement; for a range grid that means one per cell, empty where the
  // ray missed.
  std::vector<std::vector<int>> faces;
};

bool save(const std::string& path, const MeshFile& file, const PlyOptions& options) {
  PlyFixtureWriter ply(options.storage, options.secondTypeWords);
  ply.comment(file.comment);
  for (const auto& text : file.objInfo) ply.objInfo(text);
  describeUnknownElement(ply, options);
  describeVertices(ply, static_cast<long long>(file.vertices.size()), file.layout, options);
  ply.element(file.faceElement, static_cast<long long>(file.faces.size()));
  // The uchar count limits one face to 255 indices.
  ply.listProperty(PlyType::UChar, PlyType::Int, "vertex_indices");
  // Records follow the order in which the elements were declared: camera, vertices, faces.
  writeUnknownElement(ply, options);
  for (const VertexValues& v : file.vertices) writeVertex(ply, v, file.layout, options);
  for (const auto& face : file.faces) ply.list(face);
  // With completeness required by default, too few records throw std::logic_error; false is left
  // for a file that cannot be written.
  return ply.save(path);
}

std::vector<VertexValues> scanVertices(const std::vector<ScanPoint>& points, Frame frame) {
  std::vector<VertexValues> vertices;
  for (const ScanPoint& p : points) vertices.push_back(scanVertex(p, frame));
  return vertices;
}

}  // namespace

// Halves round away from zero, and clamping comes first so the result fits a uchar: 127.5 gives
// 128, 300 gives 255, -4 gives 0.
int storedColor(double channel) { return static_cast<int>(std::lround(std::clamp(channel, 0.0, 255.0))); }

bool writeInputMesh(const std::string& path, const PolygonMesh& mesh, const PlyOptions& options) {
  MeshFile file{"scene fixture mesh", {}, {}, {}, "face", mesh.faces};
  // The layout is empty, so this constant normal and colour reach the file only with
  // extraVertexProperties.
  for (const Vec3& p : mesh.vertices) file.vertices.push_back({p, {0, 0, 1}, {128, 64, 32}});
  return save(path, file, options);
}

bool writeRangeGrid(const std::string& path, const RangeGridData& grid, const PlyOptions& options, Frame frame) {
  MeshFile file{"scene fixture range grid",
                {"num_cols " + std::to_string(grid.width), "num_rows " + std::to_string(grid.height)},
                {true, true},
                scanVertices(grid.points, frame),
                "range_grid",
                {}};
  // A missed cell still gets a record, because the position in the file is what tells the cell: at
  // width 64, record 70 is column 6 of row 1.
  for (int cell : grid.cells) file.faces.push_back(cell < 0 ? std::vector<int>{} : std::vector<int>{cell});
  return save(path, file, options);
}

bool writeRangeGrid(const std::string& path, const Scene& scene, const Scanner& scanner, const PlyOptions& options) {
  return writeRangeGrid(path, castRangeGrid(scene, scanner), options, Frame::Scanner);
}

bool writeScanMesh(const std::string& path, const ScanMeshData& mesh, Frame frame, const PlyOptions& options) {
  const MeshFile file{"scene fixture scan mesh", {}, {false, true}, scanVertices(mesh.points, frame), "face", mesh.faces};
  return save(path, file, options);
}

bool writeScanMesh(const std::string& path, const Scene& scene, const Scanner& scanner, Frame frame,
                   const PlyOptions& options, bool quads) {
  return writeScanMesh(path, triangulateRangeGrid(castRangeGrid(scene, scanner), scanner, quads), frame, options);
}

bool writeTransform(const std::string& path, const Mat4& matrix) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  // Seventeen significant digits are enough to read back exactly the same double.
  for (const auto& row : matrix.m) std::fprintf(file, "%.17g %.17g %.17g %.17g\n", row[0], row[1], row[2], row[3]);
  // Buffered text may reach the disk only on closing, so a late write error shows up here.
  return std::fclose(file) == 0;
}

bool writeList(const std::string& path, const std::vector<std::string>& names) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  for (const auto& name : names) std::fprintf(file, "%s\n", name.c_str());
  return std::fclose(file) == 0;
}

// The folder must already exist, since fopen() creates files but no directories. When an exception
// is thrown, files written before it stay on disk.
ScanSet writeScanSet(const std::string& folder, const Scene& scene, const ScanSetOptions& options) {
  ScanSet set;
  const std::string base = folder + "/" + options.stem;
  set.scanList = base + "s.txt";
  set.transformList = base + "-xforms.txt";
  for (size_t i = 0; i < scene.scanners.size(); ++i) {
    const Scanner& scanner = scene.scanners[i];
    // With the stem "scan", scanner 0 gets scan0.ply and scan0.xf, and the lists are scans.txt and
    // scan-xforms.txt.
    const std::string scan = base + std::to_string(i) + ".ply";
    const std::string transform = base + std::to_string(i) + ".xf";
    bool written;
    Mat4 pose = scanner.pose();
    if (options.kind == ScanKind::RangeGrid) {
      written = writeRangeGrid(scan, scene, scanner, options.ply);
    } else {
      written = writeScanMesh(scan, scene, scanner, options.frame, options.ply, options.quads);
      // These positions are already in the mesh frame; the scanner's pose would move them a second
      // time.
      if (options.frame == Frame::Mesh) pose = Mat4::identity();
    }
    if (!written || !writeTransform(transform, pose)) throw std::runtime_error("cannot write scan " + scan);
    // Both lists grow together, so line i of each belongs to scanner i.
    set.scans.push_back(scan);
    set.transforms.push_back(transform);
  }
  if (!writeList(set.scanList, set.scans) || !writeList(set.transformList, set.transforms))
    throw std::runtime_error("cannot write the lists in " + folder);
  return set;
}

}  // namespace fixture
