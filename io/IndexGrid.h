// The raster of a range grid: one vertex index per cell.
#ifndef VELMORA_IO_INDEXGRID_H
#define VELMORA_IO_INDEXGRID_H

#include <cstdint>
#include <vector>

// `width` columns by `height` rows. The cell of column c and row r is
// values[c * height + r]: -1 for an empty cell, else an index into the
// grid's vertex array.
struct IndexGrid {
  std::vector<std::int32_t> values;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::int32_t& cell(int column, int row) {
    return values[static_cast<std::size_t>(column) * height + row];
  }
  std::int32_t cell(int column, int row) const {
    return values[static_cast<std::size_t>(column) * height + row];
  }

  // Releases the cells; the grid becomes 0 x 0.
  void clear() {
    std::vector<std::int32_t>().swap(values);
    width = 0;
    height = 0;
  }

  // width x height cells, all empty.
  void resize(std::int32_t columns, std::int32_t rows) {
    clear();
    values.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
    width = columns;
    height = rows;
  }
};

#endif
