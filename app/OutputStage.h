// The end of a run: the output vertices (positions mapped back to the input
// frame, colours on the 0..255 scale) and writing the coloured mesh.
#ifndef VELMORA_APP_OUTPUTSTAGE_H
#define VELMORA_APP_OUTPUTSTAGE_H

#include <string>
#include <vector>

#include "app/MeshStage.h"
#include "geometry/LinearColorField.h"

// The mesh's vertices mapped back to the input frame (position x edge +
// corner, the edge and corner rounded to float and the arithmetic in float),
// with colour (0, 0, 0).
std::vector<MeshVertex> outputVertices(const PreparedMesh& mesh);

// Each colour channel below 0 becomes 0, and otherwise above 255 becomes
// 255 (a channel that is not a number stays so; the writer writes it as 0).
void clampColor(MeshVertex& vertex);

// The colours without the solve: every triangle corner, in triangle order,
// gets the value of its triangle's colour function at the corner's
// unit-cube position, so a shared vertex keeps the last triangle's value;
// then every colour is clamped to [0, 255].
template <class Real>
void colorCornersFromFunctions(const PreparedMesh& mesh, const std::vector<LinearColorField<Real>>& functions,
                               std::vector<MeshVertex>& output);

// Writes the output mesh to --out, in ASCII with --ascii and otherwise in the
// input's storage format, with the header comments. Positions are the output
// vertices' floats, or the input's own double positions when it has them.
// Prints a message with the reason on standard error and returns false when
// the file cannot be created or put in place.
bool writeOutputMesh(const PreparedMesh& mesh, const std::vector<MeshVertex>& output,
                     const std::vector<std::string>& headerComments);

#endif
