// The raster size of a range grid, given in a PLY file's obj_info texts as
// "num_cols <n>" and "num_rows <n>".
#ifndef VELMORA_IO_OBJINFOGRIDSIZE_H
#define VELMORA_IO_OBJINFOGRIDSIZE_H

#include <cstdint>

#include "io/PlyFile/PlyRecords.h"

// True when `text` reads as optional white space, the exact keyword,
// optional white space and a decimal integer (optional sign, at least one
// digit; what follows is ignored), which is stored in `value`, saturated at
// the 32-bit limits.
bool matchObjInfoNumber(const char* text, const char* keyword, std::int32_t& value);

// Columns and rows from the file's obj_info texts; 0 when no text gives one,
// the last text that gives one wins.
void readObjInfoGridSize(const PlyFile* plyFile, std::int32_t& cols, std::int32_t& rows);

// True when a grid of cols x rows cells can be held: neither dimension is
// negative and the product, formed in 64 bits, is at most 2^31 - 1; then
// `cells` is the product.
bool gridCellCount(std::int32_t cols, std::int32_t rows, std::int32_t& cells);

#endif
