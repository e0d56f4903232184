// Reading a range-grid scan from a PLY file.
#ifndef VELMORA_IO_RANGEGRIDPLY_H
#define VELMORA_IO_RANGEGRIDPLY_H

#include <vector>

#include "io/GridVertex.h"
#include "io/IndexGrid.h"
#include "io/PlyFile/PlyTypes.h"

// Reads the scan vertices (position, normal, colour; "diffuse_red" and so on
// are accepted for the colour) and the raster of a range-grid file. The
// raster size comes from the obj_info texts " num_cols %d " and
// " num_rows %d " (the last one of each wins); the "range_grid" element holds
// one "vertex_indices" list per cell, in row order, and a cell is filled only
// by a list of exactly one index (the count read whole). Other elements are
// skipped. ".ply" is
// appended to the name unless it ends in it.
//
// Returns 1 and stores the file's storage format, or returns 0 after a
// message on standard error naming the file: it cannot be opened or is not a
// PLY file; an element name is declared twice; its header or records are
// malformed (the PLY library's message, followed by "In PLY file: <name>";
// the process goes on); a dimension is missing, not positive, or the cell
// count exceeds 2^31 - 1; the vertices lack a colour channel
// (ScanColorProperties.h); the file has no "range_grid" element, or its
// record count is not num_cols x num_rows; a cell refers to a vertex the
// file does not have. On failure the index grid is left without cells.
int readRangeGridPly(const char* fileName, std::vector<GridVertex>& vertices, IndexGrid& indexGrid,
                     PlyFormat& format);

#endif
