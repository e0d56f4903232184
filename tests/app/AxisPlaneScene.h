// Flat test scenes for whole runs: meshes lying in axis-aligned planes, most
// of which the fit into the unit cube puts on cell faces of every depth,
// with one coloured scan mesh each, in the mesh's frame, whose colour is a
// known linear field (float colours, so the scan's colours are exact).
#ifndef VELMORA_TESTS_APP_AXISPLANESCENE_H
#define VELMORA_TESTS_APP_AXISPLANESCENE_H

#include <string>
#include <vector>

#include "support/PlyFixtureReader.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace axisplane {

enum class Shape {
  // An 11 x 11 vertex square at x = 0, y = 0 or z = 0; fitted into the
  // cube it lies in the middle plane.
  PlaneX,
  PlaneY,
  PlaneZ,
  // The square at z = 0 with a wall standing on its edge x = 1, of the
  // height that makes the fit put the square at z = 0.25.
  FloorAtQuarter,
  // The same with a lower wall, for which the fit puts the square one
  // float step below z = 0.375 (a cell face from depth 3 on).
  FloorBelowFace,
  // The six faces of the unit cube, each its own 31 x 31 vertex grid (no
  // vertex shared between faces).
  Cube,
};

const char* shapeName(Shape shape);

// The four builds of the program and their options.
struct Build {
  const char* name;
  bool primal, doublePrecision;
};
const std::vector<Build>& allBuilds();
void addBuildOptions(const Build& build, std::vector<std::string>& args);

// The known colour field of every scene, in the mesh's frame.
const fixture::ColorFunction& knownColor();

struct SceneFiles {
  std::string mesh;
  std::string scanList;
};

// Writes the mesh, its scan mesh and the one-line scan list of a shape into
// the folder, for runs with the given --scale.
SceneFiles writeScene(const testsupport::TempDir& dir, Shape shape, float scale);

// The largest difference, over the vertices and channels of an output
// mesh, between the written colour and the known colour at the vertex.
double largestColorError(const fixture::PlyTable& output);

}  // namespace axisplane

#endif
