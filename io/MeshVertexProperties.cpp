#include "io/MeshVertexProperties.h"

#include "geometry/MeshTypes.h"

namespace {

// A float read into field `field` of a MeshVertex. The file type is filled
// in from the header when the row is requested.
constexpr PropertyDescription floatField(const char* name, int field) {
  return {name, PLY_FLOAT, PLY_FLOAT, static_cast<std::int32_t>(field * sizeof(float)), 0, 0, 0, 0};
}

}  // namespace

const PropertyDescription inputMeshVertexProperties[inputMeshVertexPropertyCount] = {
    floatField("x", 0), floatField("y", 1), floatField("z", 2)};

const PropertyDescription scanMeshVertexProperties[scanMeshVertexPropertyCount] = {
    floatField("x", 0),           floatField("y", 1),
    floatField("z", 2),           floatField("red", 3),
    floatField("green", 4),       floatField("blue", 5),
    floatField("diffuse_red", 3), floatField("diffuse_green", 4),
    floatField("diffuse_blue", 5)};
