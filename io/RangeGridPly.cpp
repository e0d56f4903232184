#include "io/RangeGridPly.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "io/ObjInfoGridSize.h"
#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyInputFile.h"
#include "io/PlyListRecord.h"
#include "io/ScanColorProperties.h"

namespace {

// The twelve vertex properties read, each as float; the "diffuse_" colours
// share the fields of the plain ones.
PropertyDescription vertexProperty(const char* name, std::size_t offset) {
  return {name, PLY_FLOAT, PLY_FLOAT, static_cast<std::int32_t>(offset), 0, 0, 0, 0};
}

const PropertyDescription vertexProperties[] = {
    vertexProperty("x", offsetof(GridVertex, position) + 0 * sizeof(float)),
    vertexProperty("y", offsetof(GridVertex, position) + 1 * sizeof(float)),
    vertexProperty("z", offsetof(GridVertex, position) + 2 * sizeof(float)),
    vertexProperty("nx", offsetof(GridVertex, normal) + 0 * sizeof(float)),
    vertexProperty("ny", offsetof(GridVertex, normal) + 1 * sizeof(float)),
    vertexProperty("nz", offsetof(GridVertex, normal) + 2 * sizeof(float)),
    vertexProperty("red", offsetof(GridVertex, color) + 0 * sizeof(float)),
    vertexProperty("green", offsetof(GridVertex, color) + 1 * sizeof(float)),
    vertexProperty("blue", offsetof(GridVertex, color) + 2 * sizeof(float)),
    vertexProperty("diffuse_red", offsetof(GridVertex, color) + 0 * sizeof(float)),
    vertexProperty("diffuse_green", offsetof(GridVertex, color) + 1 * sizeof(float)),
    vertexProperty("diffuse_blue", offsetof(GridVertex, color) + 2 * sizeof(float)),
};

// One "range_grid" record: the count, kept whole (a list of 257 indices is
// not one of 1), and the int items.
using CellRecord = PlyListRecord<std::int32_t>;

const PropertyDescription cellProperty = {"vertex_indices",
                                          PLY_INT,
                                          PLY_INT,
                                          static_cast<std::int32_t>(offsetof(CellRecord, items)),
                                          1,
                                          PLY_UCHAR,
                                          PLY_INT,
                                          static_cast<std::int32_t>(offsetof(CellRecord, count))};

// The first element name declared a second time, or null. Every lookup
// finds the first element of a name, so the records of a second one would
// be read with the first one's layout.
const char* repeatedElement(const PlyInputFile& file) {
  std::set<std::string> seen;
  for (int i = 0; i < file.elementCount(); ++i)
    if (!seen.insert(file.name(i)).second) return file.name(i);
  return nullptr;
}

// The raster size from the obj_info texts; false when a dimension is
// missing, not positive, or the cell count is above 2^31 - 1.
bool readGridDimensions(const PlyFile* ply, std::int32_t& columns, std::int32_t& rows) {
  readObjInfoGridSize(ply, columns, rows);
  std::int32_t cells = 0;
  return columns > 0 && rows > 0 && gridCellCount(columns, rows, cells);
}

// False, with a message, when the vertices lack a colour channel.
bool readVertices(PlyFile* ply, int count, std::vector<GridVertex>& vertices, const char* fileName) {
  for (const PropertyDescription& property : vertexProperties)
    ply_request_property(ply, "vertex", &property);
  const ElementDescription* element = ply_lookup_element(ply, "vertex");
  const auto has = [element](const char* name) { return ply_find_property(element, name) >= 0; };
  if (!scanHasColorProperties(has, fileName)) return false;
  vertices.assign(static_cast<std::size_t>(count), GridVertex{});
  for (GridVertex& vertex : vertices) ply_get_element(ply, &vertex);
  bool floatColors = false;
  for (int i = 6; i < 12; ++i) {
    const int index = ply_find_property(element, vertexProperties[i].name);
    floatColors = floatColors || (index >= 0 && ply_is_float_type(element->properties[index]->fileType));
  }
  warnOfUnitScaleColors(floatColors, vertices.size(), [&vertices](std::size_t i) { return vertices[i].color; },
                        fileName);
  return true;
}

// Records in row order; a cell takes the index of a one-item list.
void readCells(PlyFile* ply, IndexGrid& grid) {
  ply_request_property(ply, "range_grid", &cellProperty);
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < grid.width; ++c) {
      CellRecord record;
      ply_get_element(ply, &record);
      if (record.count == 1) grid.cell(c, r) = record.items[0];
    }
}

// The first cell, in storage order, whose index is neither -1 nor that of a
// vertex; -1 when there is none.
std::int64_t firstBadCell(const IndexGrid& grid, std::size_t vertexCount) {
  for (std::size_t i = 0; i < grid.values.size(); ++i) {
    const std::int32_t index = grid.values[i];
    if (index != -1 && (index < 0 || static_cast<std::size_t>(index) >= vertexCount))
      return static_cast<std::int64_t>(i);
  }
  return -1;
}

int readGridFile(const char* fileName, std::vector<GridVertex>& vertices, IndexGrid& indexGrid,
                 PlyFormat& format) {
  PlyInputFile file(fileName);
  PlyFile* ply = file.ply();
  if (!ply) {
    std::fprintf(stderr, "Failed to open range grid (missing file or not a PLY file): %s\n",
                 fileName);
    return 0;
  }
  format = ply->format;

  if (const char* name = repeatedElement(file)) {
    std::fprintf(stderr, "Element '%s' is declared more than once in %s\n", name, fileName);
    return 0;
  }

  std::int32_t columns = 0, rows = 0;
  if (!readGridDimensions(ply, columns, rows)) {
    std::fprintf(stderr, "Failed to read in grid dimensions from: %s\n", fileName);
    return 0;
  }

  bool haveCells = false;
  for (int i = 0; i < file.elementCount(); ++i) {
    const char* name = file.name(i);
    int recordCount = 0, propertyCount = 0;
    PropertyDescription** properties = ply_query_element(ply, name, &recordCount, &propertyCount);
    ply_release_properties(properties, propertyCount);
    if (std::strcmp(name, "vertex") == 0) {
      if (!readVertices(ply, recordCount, vertices, fileName)) return 0;
    } else if (std::strcmp(name, "range_grid") == 0) {
      const std::int64_t cellCount = std::int64_t(columns) * rows;
      if (recordCount != cellCount) {
        std::fprintf(stderr,
                     "Number of grid cells not equal to width * height: %d != %d ( %d * %d )\n",
                     recordCount, static_cast<int>(cellCount), columns, rows);
        return 0;
      }
      // Sized only now: the header has bounded the record count by the file's
      // length, so a raster without records behind it is never allocated.
      indexGrid.resize(columns, rows);
      readCells(ply, indexGrid);
      haveCells = true;
    } else {
      ply_get_other_element(ply, name, recordCount);
    }
  }

  if (!haveCells) {
    std::fprintf(stderr, "Failed to find the range_grid element in: %s\n", fileName);
    return 0;
  }
  const std::int64_t bad = firstBadCell(indexGrid, vertices.size());
  if (bad >= 0) {
    const int column = static_cast<int>(bad / indexGrid.height);
    const int row = static_cast<int>(bad % indexGrid.height);
    std::fprintf(stderr, "Grid cell ( %d , %d ) refers to vertex %d of %d in: %s\n", column, row,
                 indexGrid.values[bad], static_cast<int>(vertices.size()), fileName);
    return 0;
  }
  return 1;
}

}  // namespace

int readRangeGridPly(const char* fileName, std::vector<GridVertex>& vertices, IndexGrid& indexGrid,
                     PlyFormat& format) {
  indexGrid.clear();
  // A malformed header or records are refused like a file that cannot be
  // read: the library's message names the file, and the grid has no cells.
  PlyFatalThrows fatalThrows;
  int result = 0;
  try {
    result = readGridFile(fileName, vertices, indexGrid, format);
  } catch (const PlyFatalError&) {
    result = 0;
  }
  if (!result) indexGrid.clear();
  return result;
}
