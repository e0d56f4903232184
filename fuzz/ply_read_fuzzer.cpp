// Feeds arbitrary bytes to the PLY reading code, three ways:
// - the header parser on the bytes in memory, then every element read the
//   way the mesh and range-grid readers do: "vertex" into position, normal
//   and colour fields, "face" and "range_grid" as uchar-counted index lists,
//   "tristrips" as int-counted strips, anything else read whole and set aside;
// - the bytes written to a file and read by the program's own readers: the
//   input-mesh reader, the scan-mesh reader (then its kd-tree, view
//   direction and a closest-point search) and the range-grid reader (then a
//   bilinear sample), as the run reads its mesh and scans.
//
// The library ends the process on a malformed file; here its fatal errors
// throw instead (PlyFatalThrows), as they do for the scan readers, so that
// each input ends cleanly and everything it made is released (leaks count as
// findings).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/MeshTypes.h"
#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyListRecord.h"
#include "io/RangeGrid.h"
#include "io/ScanMesh.h"

namespace {

struct VertexRecord {
  float values[9];  // x, y, z, nx, ny, nz, red, green, blue
};

constexpr PropertyDescription vertexRows[] = {
    {"x", PLY_FLOAT, PLY_FLOAT, 0, 0, 0, 0, 0},
    {"y", PLY_FLOAT, PLY_FLOAT, 4, 0, 0, 0, 0},
    {"z", PLY_FLOAT, PLY_FLOAT, 8, 0, 0, 0, 0},
    {"nx", PLY_FLOAT, PLY_FLOAT, 12, 0, 0, 0, 0},
    {"ny", PLY_FLOAT, PLY_FLOAT, 16, 0, 0, 0, 0},
    {"nz", PLY_FLOAT, PLY_FLOAT, 20, 0, 0, 0, 0},
    {"red", PLY_UCHAR, PLY_FLOAT, 24, 0, 0, 0, 0},
    {"green", PLY_UCHAR, PLY_FLOAT, 28, 0, 0, 0, 0},
    {"blue", PLY_UCHAR, PLY_FLOAT, 32, 0, 0, 0, 0},
    {"diffuse_red", PLY_UCHAR, PLY_FLOAT, 24, 0, 0, 0, 0},
    {"diffuse_green", PLY_UCHAR, PLY_FLOAT, 28, 0, 0, 0, 0},
    {"diffuse_blue", PLY_UCHAR, PLY_FLOAT, 32, 0, 0, 0, 0},
};

const PropertyDescription faceRow = {"vertex_indices", PLY_INT,   PLY_INT, 8, 1,
                                     PLY_UCHAR,        PLY_UCHAR, 0};
const PropertyDescription stripRow = {"vertex_indices", PLY_INT, PLY_INT, 8, 1,
                                      PLY_INT,          PLY_INT, 0};

template <class Count>
long long readLists(PlyFile* ply, const char* element, const PropertyDescription& row, int count) {
  ply_request_property(ply, element, &row);
  long long sum = 0;
  for (int r = 0; r < count; ++r) {
    PlyListRecord<Count> record;
    ply_get_element(ply, &record);
    const int used = static_cast<int>(record.count);
    for (int k = 0; k < used && record.items; ++k) sum += record.items[k];
  }
  return sum;
}

void readElements(PlyFile* ply, int elementCount, char** names) {
  std::vector<VertexRecord> vertices;
  for (int e = 0; e < elementCount; ++e) {
    const char* name = names[e];
    int count = 0, properties = 0;
    PropertyDescription** declared = ply_query_element(ply, name, &count, &properties);
    ply_release_properties(declared, properties);
    if (std::strcmp(name, "vertex") == 0) {
      for (const PropertyDescription& row : vertexRows) ply_request_property(ply, name, &row);
      vertices.assign(static_cast<std::size_t>(count), VertexRecord{});
      for (VertexRecord& vertex : vertices) ply_get_element(ply, &vertex);
    } else if (std::strcmp(name, "face") == 0 || std::strcmp(name, "range_grid") == 0) {
      readLists<std::uint8_t>(ply, name, faceRow, count);
    } else if (std::strcmp(name, "tristrips") == 0) {
      readLists<std::int32_t>(ply, name, stripRow, count);
    } else {
      ply_get_other_element(ply, name, count);
    }
  }
}

void readInMemory(const std::uint8_t* data, std::size_t size) {
  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!stream) return;
  int elementCount = 0;
  char** names = nullptr;
  PlyFile* ply = nullptr;
  try {
    ply = ply_parse_header(stream, &elementCount, &names);
  } catch (const PlyFatalError&) {
  }
  if (!ply) {
    std::fclose(stream);
    return;
  }
  try {
    readElements(ply, elementCount, names);
  } catch (const PlyFatalError&) {
  }
  ply_release_names(names, elementCount);
  try {
    ply_dispose_file(ply);
  } catch (const PlyFatalError&) {
  }
}

// The file the readers take the input from, made once per process and
// removed at exit. Its name ends in ".ply", so the readers open it as named.
class InputFile {
 public:
  InputFile() {
    char pattern[] = "/tmp/ply_read_fuzzer-XXXXXX.ply";
    const int fd = mkstemps(pattern, 4);
    if (fd < 0) std::abort();
    close(fd);
    path_ = pattern;
  }
  ~InputFile() { std::remove(path_.c_str()); }

  const std::string& write(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    return path_;
  }

 private:
  std::string path_;
};

// The input mesh as the run reads it, with fatal errors thrown.
void readAsInputMesh(const std::string& path) {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  PlyFormat format = 0;
  bool cornersFinite = false;
  try {
    readTriangleMesh(path, vertices, triangles, inputMeshVertexProperties, inputMeshVertexPropertyCount,
                     format, nullptr, &cornersFinite);
  } catch (const PlyFatalError&) {
  }
}

// A scan mesh as the scan-mesh path reads and prepares it, and one search
// from a point near its first vertex.
void readAsScanMesh(const std::string& path) {
  ScanMesh scan;
  if (!scan.read(path)) return;
  scan.setKdTree();
  scan.setViewDirection();
  if (scan.vertices.empty()) return;
  const MeshVertex& first = scan.vertices[0];
  MeshVertex hit;
  float w0 = 0, w1 = 0, w2 = 0;
  scan.closestPoint(Point3<float>(first[0] + 0.25f, first[1], first[2]), hit, w0, w1, w2);
}

// A range grid as the range-grid path reads it (no transform file), and a
// sample in the middle of its raster.
void readAsRangeGrid(const std::string& path) {
  RangeGrid<float> grid;
  if (!grid.read(path.c_str(), nullptr)) return;
  grid.sample(0.5 * grid.indexGrid.width, 0.5 * grid.indexGrid.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static PlyFatalThrows fatalThrows;
  static InputFile input;
  if (size == 0) return 0;
  readInMemory(data, size);
  const std::string& path = input.write(data, size);
  readAsInputMesh(path);
  readAsScanMesh(path);
  readAsRangeGrid(path);
  return 0;
}
