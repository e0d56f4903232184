// The records that carry a mesh and its surface samples between the
// readers, the mesh preparation, the colour octree and the writer.
#ifndef VELMORA_GEOMETRY_MESHTYPES_H
#define VELMORA_GEOMETRY_MESHTYPES_H

#include <cstdint>

#include "geometry/Point3.h"

// Six floats: the position x, y, z and three further channels (zero after
// reading an input mesh, then the vertex normal during preparation, the
// colour 0..255 at output; for scan meshes the colour as read).
struct MeshVertex {
  float values[6] = {0, 0, 0, 0, 0, 0};

  float& operator[](int i) { return values[i]; }
  const float& operator[](int i) const { return values[i]; }

  // The difference in all six floats, formed as (-b) + a.
  MeshVertex operator-(const MeshVertex& b) const {
    MeshVertex d;
    for (int i = 0; i < 6; ++i) d.values[i] = -b.values[i] + values[i];
    return d;
  }
};

// Three vertex indices.
struct Triangle {
  std::int32_t idx[3] = {0, 0, 0};

  std::int32_t& operator[](int i) { return idx[i]; }
  const std::int32_t& operator[](int i) const { return idx[i]; }
};

// A surface point in unit-cube coordinates and its normal scaled so that its
// length is the point's integration weight (in doubled-area units).
template <class Real>
struct SurfaceSample {
  Point3<Real> position;
  Point3<Real> normal;
};

static_assert(sizeof(MeshVertex) == 24, "MeshVertex is six packed floats");
static_assert(sizeof(Triangle) == 12, "Triangle is three packed int32");

#endif
