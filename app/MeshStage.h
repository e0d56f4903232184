// The run's mesh stage: reading the input mesh and preparing it for the
// colour solve (clean-up, unit cube, normals, subdivision).
#ifndef VELMORA_APP_MESHSTAGE_H
#define VELMORA_APP_MESHSTAGE_H

#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "io/PlyFile/PlyTypes.h"

struct PreparedMesh {
  std::vector<MeshVertex> vertices;  // unit-cube positions; fields 3 to 5 the normals
  std::vector<Triangle> triangles;
  PlyFormat format = PLY_ASCII;      // the input file's storage format
  Point3<double> cubeCorner;         // a unit-cube position p maps back as p * cubeEdge + cubeCorner
  double cubeEdge = 1.0;
  // The input's positions when its file declares them double (one per
  // vertex, in the input frame, midpoints included); else empty.
  std::vector<Point3<double>> inputPositions;
};

// Reads the --in mesh and prepares it. On a mesh that cannot be read, one
// with a vertex whose position is not finite at a corner of a face, or one
// without triangles left after the clean-up, prints a message on standard
// error and returns false.
bool readAndPrepareMesh(PreparedMesh& mesh);

#endif
