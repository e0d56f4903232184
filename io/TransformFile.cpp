#include "io/TransformFile.h"

#include <cstdlib>

namespace {

// Ends the process unless the bottom row is exactly (0, 0, 0, 1).
template <class Real>
void requireAffine(const XForm4x4<Real>& transform, const char* fileName) {
  if (transform(3, 0) == 0 && transform(3, 1) == 0 && transform(3, 2) == 0 && transform(3, 3) == 1)
    return;
  std::fprintf(stderr,
               "Transform in %s is not rigid or affine: its bottom row is ( %g , %g , %g , %g ), "
               "not ( 0 , 0 , 0 , 1 )\n",
               fileName, static_cast<double>(transform(3, 0)), static_cast<double>(transform(3, 1)),
               static_cast<double>(transform(3, 2)), static_cast<double>(transform(3, 3)));
  std::exit(1);
}

}  // namespace

template <class Real>
int readTransformElements(std::FILE* stream, XForm4x4<Real>& transform) {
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
    std::fprintf(stderr, "Failed to read matrix coordinate: (%d, %d)\n", read % 4, read / 4);
    return false;
  }
  requireAffine(transform, fileName);
  return true;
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
  requireAffine(transform, fileName);
  return transform;
}

template int readTransformElements(std::FILE*, XForm4x4<float>&);
template int readTransformElements(std::FILE*, XForm4x4<double>&);
template bool readRangeGridTransform(const char*, XForm4x4<float>&);
template bool readRangeGridTransform(const char*, XForm4x4<double>&);
template XForm4x4<float> readScanMeshTransform(const char*);
template XForm4x4<double> readScanMeshTransform(const char*);
