#include "io/TransformFile.h"

#include <cmath>
#include <cstdlib>

namespace {

// Ends the process unless the bottom row is (0, 0, 0, 1) to within the
// rounding noise of a registration tool's output; within it, the row is made
// exactly (0, 0, 0, 1).
template <class Real>
void requireAffine(XForm4x4<Real>& transform, const char* fileName) {
  const auto near = [](Real value, double target) {
    return std::abs(static_cast<double>(value) - target) <= kTransformBottomRowTolerance;
  };
  if (near(transform(3, 0), 0) && near(transform(3, 1), 0) && near(transform(3, 2), 0) &&
      near(transform(3, 3), 1)) {
    transform(3, 0) = 0;
    transform(3, 1) = 0;
    transform(3, 2) = 0;
    transform(3, 3) = 1;
    return;
  }
  std::fprintf(stderr,
               "Transform in %s is not rigid or affine: its bottom row is ( %g , %g , %g , %g ), "
               "not ( 0 , 0 , 0 , 1 )\n",
               fileName, static_cast<double>(transform(3, 0)), static_cast<double>(transform(3, 1)),
               static_cast<double>(transform(3, 2)), static_cast<double>(transform(3, 3)));
  std::exit(1);
}

// True when the upper-left 3 x 3 part is singular to within the float
// precision its numbers were read at: its determinant, in double, is at
// most kTransformSingularRatio times the product of its row lengths (the
// largest the determinant can be for rows of those lengths).
template <class Real>
bool singularLinearPart(const XForm4x4<Real>& transform) {
  double m[3][3];
  double rowLengths = 1;
  for (int r = 0; r < 3; r++) {
    double squares = 0;
    for (int c = 0; c < 3; c++) {
      m[r][c] = static_cast<double>(transform(r, c));
      squares += m[r][c] * m[r][c];
    }
    rowLengths *= std::sqrt(squares);
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return !(std::abs(det) > kTransformSingularRatio * rowLengths);
}

// True when the inverse, formed in float, is finite. Points are carried in
// float arithmetic in both builds, so a matrix whose float inverse breaks
// down (an overall scale of 1e-30, say) cannot place a scan in either.
template <class Real>
bool finiteFloatInverse(const XForm4x4<Real>& transform) {
  XForm4x4<float> asFloat;
  for (int i = 0; i < 16; i++) asFloat.elements[i] = static_cast<float>(transform.elements[i]);
  return allElementsFinite(XForm4x4<float>(asFloat.adjugateInverse()));
}

// Checks a transform read whole: false after "Transform in %s is not usable:
// <reason>\n" for non-finite or huge entries or a singular 3 x 3 part; a
// bottom row other than (0, 0, 0, 1) ends the process (requireAffine).
template <class Real>
bool checkTransform(XForm4x4<Real>& transform, const char* fileName) {
  const char* reason = nullptr;
  if (!allElementsFinite(transform)) {
    reason = "an entry is not a finite number";
  } else {
    requireAffine(transform, fileName);
    for (int i = 0; i < 16 && !reason; i++)
      if (std::abs(static_cast<double>(transform.elements[i])) > kTransformLargestEntry)
        reason = "an entry is larger than 1e9 in magnitude";
    if (!reason && (singularLinearPart(transform) || !finiteFloatInverse(transform)))
      reason = "its 3 x 3 part is singular";
  }
  if (!reason) return true;
  std::fprintf(stderr, "Transform in %s is not usable: %s\n", fileName, reason);
  return false;
}

}  // namespace

namespace {

// Skips a UTF-8 byte-order mark at the stream's position; any other first
// byte is put back. False when the stream starts with 0xEF but no mark:
// those bytes start no number.
bool skipByteOrderMark(std::FILE* stream) {
  const int first = std::getc(stream);
  if (first != 0xEF) {
    if (first != EOF) std::ungetc(first, stream);
    return true;
  }
  return std::getc(stream) == 0xBB && std::getc(stream) == 0xBF;
}

}  // namespace

template <class Real>
int readTransformElements(std::FILE* stream, XForm4x4<Real>& transform) {
  if (!skipByteOrderMark(stream)) return 0;
  for (int i = 0; i < 16; i++) {
    float value;
    if (std::fscanf(stream, " %f ", &value) != 1) return i;
    transform(i / 4, i % 4) = value;
  }
  return 16;
}

template <class Real>
bool readRangeGridTransform(const char* fileName, XForm4x4<Real>& transform) {
  std::FILE* stream = std::fopen(fileName, "r");
  if (!stream) {
    std::fprintf(stderr, "Failed to open transform file: %s\n", fileName);
    return false;
  }
  const int read = readTransformElements(stream, transform);
  std::fclose(stream);
  if (read < 16) {
    std::fprintf(stderr, "Failed to read matrix coordinate: (%d, %d) from %s\n", read % 4, read / 4,
                 fileName);
    return false;
  }
  return checkTransform(transform, fileName);
}

template <class Real>
XForm4x4<Real> readScanMeshTransform(const char* fileName) {
  XForm4x4<Real> transform;
  std::FILE* stream = std::fopen(fileName, "r");
  if (!stream) {
    std::fprintf(stderr, "Failed to read xForm from %s\n", fileName);
    transform.makeIdentity();
    return transform;
  }
  const int read = readTransformElements(stream, transform);
  std::fclose(stream);
  if (read < 16) {
    std::fprintf(stderr, "Failed to read matrix coefficient ( %d , %d ) from %s\n", read % 4,
                 read / 4, fileName);
    std::exit(1);
  }
  if (!checkTransform(transform, fileName)) std::exit(1);
  return transform;
}

template int readTransformElements(std::FILE*, XForm4x4<float>&);
template int readTransformElements(std::FILE*, XForm4x4<double>&);
template bool readRangeGridTransform(const char*, XForm4x4<float>&);
template bool readRangeGridTransform(const char*, XForm4x4<double>&);
template XForm4x4<float> readScanMeshTransform(const char*);
template XForm4x4<double> readScanMeshTransform(const char*);
