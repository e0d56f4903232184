// Small meshes for the mesh preparation and sampling tests.
#ifndef VELMORA_TESTS_IO_MESHTESTDATA_H
#define VELMORA_TESTS_IO_MESHTESTDATA_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"

namespace meshtest {

inline MeshVertex vertexAt(float x, float y, float z) {
  MeshVertex v;
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

inline Triangle triangle(std::int32_t a, std::int32_t b, std::int32_t c) {
  Triangle t;
  t[0] = a;
  t[1] = b;
  t[2] = c;
  return t;
}

// A planar grid of columns x rows vertices in z = 0 at integer positions,
// vertex (c, r) at index r * columns + c, two counter-clockwise triangles per
// cell.
struct Grid {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;

  Grid(int columns, int rows) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) vertices.push_back(vertexAt(float(c), float(r), 0));
    for (int r = 0; r + 1 < rows; ++r) {
      for (int c = 0; c + 1 < columns; ++c) {
        std::int32_t v = r * columns + c;
        triangles.push_back(triangle(v, v + 1, v + columns + 1));
        triangles.push_back(triangle(v, v + columns + 1, v + columns));
      }
    }
  }
};

}  // namespace meshtest

#endif
