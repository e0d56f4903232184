// Transform files: sixteen numbers of a 4 x 4 matrix in text, row by row,
// each read as a float with the formatted input " %f "; anything after the
// sixteenth number is ignored. The matrix maps a scan's own frame to the
// input mesh's frame.
//
// Only rigid and affine registrations are accepted: a file whose matrix has
// a bottom row other than (0, 0, 0, 1) (a projective matrix, or a transposed
// one with the translation in the bottom row) prints a message naming the
// file on standard error and ends the process with status 1, on both paths.
#ifndef VELMORA_IO_TRANSFORMFILE_H
#define VELMORA_IO_TRANSFORMFILE_H

#include <cstdio>

#include "geometry/XForm.h"

// Reads up to sixteen numbers in row order into the transform's elements and
// returns how many were read; the elements not read keep their values.
template <class Real>
int readTransformElements(std::FILE* stream, XForm4x4<Real>& transform);

// The transform of a range grid. False after "Failed to open transform
// file: %s\n" when the file cannot be opened, or after "Failed to read
// matrix coordinate: (%d, %d)\n" (column, row of the first missing element)
// when it holds fewer than sixteen numbers; the elements read so far are
// then stored and the others keep their values.
template <class Real>
bool readRangeGridTransform(const char* fileName, XForm4x4<Real>& transform);

// The transform of a scan mesh. A file that cannot be opened gives the
// identity after "Failed to read xForm from %s\n". A file of fewer than
// sixteen numbers ends the process with status 1 after "Failed to read
// matrix coefficient ( %d , %d ) from %s\n" (column, row of the first
// missing element, file name).
template <class Real>
XForm4x4<Real> readScanMeshTransform(const char* fileName);

#endif
