// Transform files: sixteen numbers of a 4 x 4 matrix in text, row by row,
// each read as a float with the formatted input " %f "; anything after the
// sixteenth number is ignored. The matrix maps a scan's own frame to the
// input mesh's frame.
//
// Only rigid and affine registrations are accepted: a file whose matrix has
// a bottom row other than (0, 0, 0, 1) (a projective matrix, or a transposed
// one with the translation in the bottom row) prints a message naming the
// file on standard error and ends the process with status 1, on both paths.
// A bottom row within kTransformBottomRowTolerance of (0, 0, 0, 1) in every
// element (the rounding noise of files that registration tools write) is
// taken as exactly (0, 0, 0, 1).
//
// A matrix that cannot place a scan is refused with "Transform in %s is not
// usable: <reason>\n" naming the file: an entry that is not a finite number,
// an entry above kTransformLargestEntry in magnitude, or a singular 3 x 3
// part (its determinant at most kTransformSingularRatio times the product of
// its row lengths, or an inverse that is not finite when formed in float). The
// range-grid path then leaves its scan out; the scan-mesh path ends the
// process with status 1, as for a short file.
#ifndef VELMORA_IO_TRANSFORMFILE_H
#define VELMORA_IO_TRANSFORMFILE_H

#include <cstdio>

#include "geometry/XForm.h"

constexpr double kTransformBottomRowTolerance = 1e-6;
// With every entry at most 1e9 in magnitude, the minors (products of three
// entries) and the determinant (of four) of the 4 x 4 inverse stay inside
// the float range; translations of geo-referenced scans (about 1e7) fit.
constexpr double kTransformLargestEntry = 1e9;
// Float numbers carry about 7 digits, so a singular matrix written in a file
// is held with a determinant ratio of about 1e-7 or less.
constexpr double kTransformSingularRatio = 1e-6;

// Reads up to sixteen numbers in row order into the transform's elements and
// returns how many were read; the elements not read keep their values. A
// UTF-8 byte-order mark before the first number is skipped.
template <class Real>
int readTransformElements(std::FILE* stream, XForm4x4<Real>& transform);

// The transform of a range grid. False after "Failed to open transform
// file: %s\n" when the file cannot be opened, after "Failed to read matrix
// coordinate: (%d, %d) from %s\n" (column, row of the first missing element,
// file name) when it holds fewer than sixteen numbers (the elements read so
// far are then stored and the others keep their values), or after the
// message of a matrix that is not usable.
template <class Real>
bool readRangeGridTransform(const char* fileName, XForm4x4<Real>& transform);

// The transform of a scan mesh. A file that cannot be opened gives the
// identity after "Failed to read xForm from %s\n". A file of fewer than
// sixteen numbers ends the process with status 1 after "Failed to read
// matrix coefficient ( %d , %d ) from %s\n" (column, row of the first
// missing element, file name); so does a matrix that is not usable.
template <class Real>
XForm4x4<Real> readScanMeshTransform(const char* fileName);

#endif
