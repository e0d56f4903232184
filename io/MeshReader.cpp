#include "io/MeshReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>

#include "geometry/MeshVertexPosition.h"
#include "geometry/PolygonTriangulator.h"
#include "io/ObjInfoGridSize.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyStream.h"
#include "io/PlyInputFile.h"
#include "io/PlyListRecord.h"
#include "io/PolygonIndexList.h"

namespace {

// The record the index lists of faces, grid cells and strips are read into:
// the count, read whole, and the item array. Faces are polygons of at most
// 255 corners; the count is read whole so that a longer face is refused
// instead of being cut to the low 8 bits of its count.
using IndexListRecord = PlyListRecord<std::int32_t>;
constexpr std::int32_t maxFaceCorners = 255;
static_assert(offsetof(IndexListRecord, items) == 8, "the item pointer sits at byte 8 of the list record");

const PropertyDescription faceIndicesRequest = {
    "vertex_indices", PLY_INT, PLY_INT, offsetof(IndexListRecord, items), 1, PLY_UCHAR, PLY_INT,
    offsetof(IndexListRecord, count)};
const PropertyDescription stripIndicesRequest = {
    "vertex_indices", PLY_INT, PLY_INT, offsetof(IndexListRecord, items), 1, PLY_INT, PLY_INT,
    offsetof(IndexListRecord, count)};

// The element each polygon came from, for the message on a bad index.
enum PolygonSource : unsigned char { fromFace, fromRangeGrid, fromStrips };
const char* const sourceElementNames[] = {"face", "range_grid", "tristrips"};
const char* const positionNames[3] = {"x", "y", "z"};

class MeshFileReader {
 public:
  MeshFileReader(PlyFile* plyFile, const std::string& fileName, std::vector<MeshVertex>& vertices,
                 PolygonIndexList& polygons, FilePositions* doublePositions)
      : ply_(plyFile), fileName_(fileName), vertices_(vertices), polygons_(polygons),
        doublePositions_(doublePositions) {
    readObjInfoGridSize(ply_, cols_, rows_);
  }

  // Reads every element in header order; false, with a message, when the
  // file turns out unreadable (what was read so far stays).
  bool readElements(char** names, int elementCount, const PropertyDescription* vertexProperties,
                    int vertexPropertyCount) {
    std::set<std::string> seen;
    for (int e = 0; e < elementCount; ++e) {
      const char* name = names[e];
      // Every lookup finds the first element of a name, so the records of a
      // second one would be read with the first one's layout.
      if (!seen.insert(name).second) {
        std::fprintf(stderr, "Element '%s' is declared more than once in %s\n", name,
                     fileName_.c_str());
        return false;
      }
      int count = 0, propertyCount = 0;
      PropertyDescription** properties = ply_query_element(ply_, name, &count, &propertyCount);
      ply_release_properties(properties, propertyCount);
      if (std::strcmp(name, "vertex") == 0) {
        readVertices(count, vertexProperties, vertexPropertyCount);
      } else if (std::strcmp(name, "face") == 0) {
        if (!readFaces(count)) return false;
      } else if (std::strcmp(name, "range_grid") == 0) {
        if (!readRangeGrid(count)) return false;
      } else if (std::strcmp(name, "tristrips") == 0) {
        readStrips(count);
      } else {
        ply_get_other_element(ply_, name, count);
      }
    }
    return true;
  }

  // True when every polygon corner indexes the vertex array; else prints the
  // first bad index with its element and drops all polygons, so that nothing
  // reads a position out of bounds.
  bool checkIndices() {
    const std::size_t vertexCount = vertices_.size();
    if (polygons_.indicesBelow(vertexCount)) return true;
    bool reported = false;
    polygons_.forEach([&](const std::int32_t* corners, int n, std::uint8_t tag) {
      for (int k = 0; k < n && !reported; ++k) {
        const std::int32_t index = corners[k];
        if (index >= 0 && static_cast<std::size_t>(index) < vertexCount) continue;
        std::fprintf(stderr, "Vertex index %d in element '%s' is out of range: %s has %zu vertices\n",
                     index, sourceElementNames[tag], fileName_.c_str(), vertexCount);
        reported = true;
      }
    });
    polygons_.clear();
    return false;
  }

 private:
  void readVertices(int count, const PropertyDescription* vertexProperties, int vertexPropertyCount) {
    if (doublePositions_) doublePositions_->clear();
    if (doublePositions_ && positionsAreDouble()) {
      readVerticesWithDoublePositions(count, vertexProperties, vertexPropertyCount);
      return;
    }
    for (int i = 0; i < vertexPropertyCount; ++i)
      ply_request_property(ply_, "vertex", &vertexProperties[i]);
    vertices_.resize(static_cast<std::size_t>(count));
    for (MeshVertex& vertex : vertices_) ply_get_element(ply_, &vertex);
  }

  // The row of a position field (x, y or z into field 0, 1 or 2); -1 for
  // any other row.
  static int positionAxis(const PropertyDescription& row) {
    for (int axis = 0; axis < 3; ++axis)
      if (std::strcmp(row.name, positionNames[axis]) == 0 && row.memoryType == PLY_FLOAT &&
          row.offset == static_cast<std::int32_t>(axis * sizeof(float)))
        return axis;
    return -1;
  }

  bool positionsAreDouble() const {
    const ElementDescription* element = ply_lookup_element(ply_, "vertex");
    for (int axis = 0; element && axis < 3; ++axis) {
      const int index = ply_find_property(element, positionNames[axis]);
      if (index < 0) continue;
      const PlyScalarType type = element->properties[index]->fileType;
      if (type == PLY_DOUBLE || type == PLY_FLOAT64) return true;
    }
    return false;
  }

  // The position rows read as doubles beside the record; the float fields
  // take them rounded, as a float row would have stored them.
  void readVerticesWithDoublePositions(int count, const PropertyDescription* vertexProperties,
                                       int vertexPropertyCount) {
    struct Record {
      MeshVertex vertex;
      double position[3];
    };
    for (int i = 0; i < vertexPropertyCount; ++i) {
      PropertyDescription row = vertexProperties[i];
      const int axis = positionAxis(row);
      if (axis >= 0) {
        row.memoryType = PLY_DOUBLE;
        row.offset = static_cast<std::int32_t>(offsetof(Record, position) + axis * sizeof(double));
      }
      ply_request_property(ply_, "vertex", &row);
    }
    vertices_.resize(static_cast<std::size_t>(count));
    doublePositions_->resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < vertices_.size(); ++k) {
      Record record{};
      ply_get_element(ply_, &record);
      for (int axis = 0; axis < 3; ++axis) record.vertex[axis] = static_cast<float>(record.position[axis]);
      vertices_[k] = record.vertex;
      (*doublePositions_)[k] = Point3<double>(record.position[0], record.position[1], record.position[2]);
    }
  }

  // A face element sets the list to its own records: entries beyond its
  // count are dropped and the first ones replaced, so nothing earlier stays.
  bool readFaces(int count) {
    ply_request_property(ply_, "face", &faceIndicesRequest);
    polygons_.clear();
    polygons_.startRun(fromFace);
    // Room for triangles, but never more indices than the file has bytes left.
    const long long bytesLeft = ply_stream_bytes_left(ply_->file);
    polygons_.reserve(static_cast<std::size_t>(count),
                      static_cast<std::size_t>(std::min(3LL * count, std::max(bytesLeft, 0LL))));
    for (int k = 0; k < count; ++k) {
      IndexListRecord record;
      ply_get_element(ply_, &record);
      if (record.count > maxFaceCorners) {
        std::fprintf(stderr, "Face %d of element 'face' in %s has %d vertex indices, more than %d\n", k,
                     fileName_.c_str(), record.count, maxFaceCorners);
        return false;
      }
      polygons_.append(record.items, record.count);
    }
    return true;
  }

  // Records in row order fill the cells (one index, else empty); every 2 x 2
  // block of filled cells gives a quadrilateral.
  bool readRangeGrid(int count) {
    ply_request_property(ply_, "range_grid", &faceIndicesRequest);
    std::int32_t cellCount = 0;
    if (!gridCellCount(cols_, rows_, cellCount)) {
      std::fprintf(stderr, "Bad grid size for element 'range_grid' in %s: %d * %d\n",
                   fileName_.c_str(), cols_, rows_);
      return false;
    }
    if (count != cellCount) {
      std::fprintf(stderr, "Number of grid cells not equal to width * height: %d != %d ( %d * %d )\n",
                   count, cellCount, cols_, rows_);
      return false;
    }
    const std::size_t rows = static_cast<std::size_t>(rows_);
    std::vector<std::int32_t> grid(static_cast<std::size_t>(cellCount), -1);
    polygons_.startRun(fromRangeGrid);
    auto cell = [&](int c, int r) -> std::int32_t& { return grid[c * rows + r]; };
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < cols_; ++c) {
        IndexListRecord record;
        ply_get_element(ply_, &record);
        cell(c, r) = record.count == 1 ? record.items[0] : -1;
      }
    }
    for (int c = 0; c < cols_ - 1; ++c) {
      for (int r = 0; r < rows_ - 1; ++r) {
        const std::int32_t a = cell(c, r), b = cell(c + 1, r);
        const std::int32_t d = cell(c, r + 1), e = cell(c + 1, r + 1);
        const std::int32_t quad[4] = {a, b, e, d};
        if (a != -1 && b != -1 && d != -1 && e != -1) polygons_.append(quad, 4);
      }
    }
    return true;
  }

  // Each window of three entries without a negative one (-1 restarts a
  // strip) gives a triangle; every second triangle appended from a record
  // has its first two corners swapped, counted across restarts.
  void readStrips(int count) {
    ply_request_property(ply_, "tristrips", &stripIndicesRequest);
    polygons_.startRun(fromStrips);
    for (int k = 0; k < count; ++k) {
      IndexListRecord record;
      ply_get_element(ply_, &record);
      const std::int32_t* s = record.items;
      int appended = 0;
      for (std::int64_t i = 0; i + 2 < record.count; ++i) {
        const std::int32_t a = s[i], b = s[i + 1], c = s[i + 2];
        if (a < 0 || b < 0 || c < 0) continue;
        const std::int32_t even[3] = {a, b, c}, odd[3] = {b, a, c};
        polygons_.append(appended % 2 == 0 ? even : odd, 3);
        ++appended;
      }
    }
  }

  PlyFile* ply_;
  const std::string& fileName_;
  std::vector<MeshVertex>& vertices_;
  PolygonIndexList& polygons_;  // in runs tagged with their PolygonSource
  FilePositions* doublePositions_;
  std::int32_t cols_ = 0;
  std::int32_t rows_ = 0;
};

// True when every vertex that a polygon refers to has a finite position.
bool polygonCornersFinite(const std::vector<MeshVertex>& vertices, const PolygonIndexList& polygons) {
  bool finite = true;
  polygons.forEach([&](const std::int32_t* polygon, int n, std::uint8_t) {
    for (int k = 0; k < n && finite; ++k) finite = positionFinite(vertices[polygon[k]]);
  });
  return finite;
}

// Appends the triangles of every polygon; returns the number of polygons of
// finite corners that gave none (five or more corners whose areas overflow
// a float).
std::size_t triangulatePolygons(const std::vector<MeshVertex>& vertices, const PolygonIndexList& polygons,
                                std::vector<Triangle>& triangles) {
  std::size_t total = 0;
  polygons.forEach([&](const std::int32_t*, int n, std::uint8_t) {
    if (n >= 3) total += static_cast<std::size_t>(n - 2);
  });
  triangles.reserve(total);
  PolygonTriangulator<float> triangulator;
  std::vector<Point3<float>> corners;
  std::vector<Triangle> pieces;
  std::size_t withoutTriangles = 0;
  polygons.forEach([&](const std::int32_t* polygon, int n, std::uint8_t) {
    if (n < 3) return;
    if (n == 3) {
      triangles.push_back(Triangle{{polygon[0], polygon[1], polygon[2]}});
      return;
    }
    corners.clear();
    for (int k = 0; k < n; ++k) corners.push_back(positionOf(vertices[polygon[k]]));
    triangulator.triangulate(corners, pieces);
    for (const Triangle& piece : pieces)
      triangles.push_back(Triangle{{polygon[piece[0]], polygon[piece[1]], polygon[piece[2]]}});
    const auto finiteCorner = [&](std::int32_t v) { return positionFinite(vertices[v]); };
    if (pieces.empty() && std::all_of(polygon, polygon + n, finiteCorner)) ++withoutTriangles;
  });
  return withoutTriangles;
}

// Bit i set when the file's "vertex" element has the property of row i
// (with `storedAsFloat`, only when the file stores it as float or double).
unsigned vertexPropertiesInFile(PlyFile* ply, const PropertyDescription* vertexProperties,
                                int vertexPropertyCount, bool storedAsFloat = false) {
  const ElementDescription* element = ply_lookup_element(ply, "vertex");
  unsigned found = 0;
  for (int i = 0; element && i < vertexPropertyCount; ++i) {
    const int index = ply_find_property(element, vertexProperties[i].name);
    if (index < 0) continue;
    if (!storedAsFloat || ply_is_float_type(element->properties[index]->fileType)) found |= 1u << i;
  }
  return found;
}

// Reads the file into the vertices and the flat polygon list (see
// readPolygonMesh).
int readMeshPolygons(const std::string& fileName, std::vector<MeshVertex>& vertices,
                     PolygonIndexList& polygons, const PropertyDescription* vertexProperties,
                     int vertexPropertyCount, PlyFormat& format, unsigned* foundVertexProperties,
                     FilePositions* doublePositions = nullptr, unsigned* floatVertexProperties = nullptr) {
  if (doublePositions) doublePositions->clear();
  vertices.clear();
  polygons.clear();
  if (foundVertexProperties) *foundVertexProperties = 0;
  if (floatVertexProperties) *floatVertexProperties = 0;
  PlyInputFile file(fileName.c_str());
  PlyFile* ply = file.ply();
  if (!ply) return 0;
  format = ply->format;
  if (foundVertexProperties)
    *foundVertexProperties = vertexPropertiesInFile(ply, vertexProperties, vertexPropertyCount);
  if (floatVertexProperties)
    *floatVertexProperties = vertexPropertiesInFile(ply, vertexProperties, vertexPropertyCount, true);
  MeshFileReader reader(ply, fileName, vertices, polygons, doublePositions);
  bool ok = reader.readElements(file.names(), file.elementCount(), vertexProperties, vertexPropertyCount);
  // A "vertex" element may follow the faces, so the indices are checked
  // once everything has been read.
  ok = reader.checkIndices() && ok;
  return ok ? 1 : 0;
}

}  // namespace

int readPolygonMesh(const std::string& fileName, std::vector<MeshVertex>& vertices,
                    std::vector<MeshPolygon>& polygons, const PropertyDescription* vertexProperties,
                    int vertexPropertyCount, PlyFormat& format, unsigned* foundVertexProperties) {
  PolygonIndexList list;
  const int result = readMeshPolygons(fileName, vertices, list, vertexProperties, vertexPropertyCount,
                                      format, foundVertexProperties);
  polygons.reserve(list.size());
  list.forEach([&](const std::int32_t* corners, int n, std::uint8_t) {
    polygons.emplace_back(corners, corners + n);
  });
  return result;
}

int readTriangleMesh(const std::string& fileName, std::vector<MeshVertex>& vertices,
                     std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                     int vertexPropertyCount, PlyFormat& format, unsigned* foundVertexProperties,
                     bool* cornersFinite, FilePositions* doublePositions, unsigned* floatVertexProperties) {
  PolygonIndexList polygons;
  const int result = readMeshPolygons(fileName, vertices, polygons, vertexProperties, vertexPropertyCount, format,
                                      foundVertexProperties, doublePositions, floatVertexProperties);
  // A polygon of five or more corners with a corner that is not finite gives
  // no triangles, and its corners would then go unnoticed.
  if (cornersFinite) *cornersFinite = polygonCornersFinite(vertices, polygons);
  triangles.clear();
  const std::size_t withoutTriangles = triangulatePolygons(vertices, polygons, triangles);
  if (withoutTriangles > 0)
    std::fprintf(stderr,
                 "Faces of %s left out because they could not be cut into triangles (areas beyond the "
                 "float range): %zu\n",
                 fileName.c_str(), withoutTriangles);
  return result;
}
