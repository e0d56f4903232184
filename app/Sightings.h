// What the scans saw of the prepared mesh: per triangle the chosen scan (or
// none), the mesh's connected parts, and the counts the run reports. A
// triangle that no scan sees carries no colour evidence; a part none of
// whose triangles is seen has no colour at all.
#ifndef VELMORA_APP_SIGHTINGS_H
#define VELMORA_APP_SIGHTINGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/MeshParts.h"
#include "app/MeshStage.h"
#include "io/ScanColors.h"
#include "solver/TriangleGroups.h"

struct Sightings {
  std::vector<std::int32_t> chosenScans;  // per triangle, -1 where no scan sees it
  std::vector<char> scanUsable;           // per scan: read and placed
  std::vector<std::int64_t> centroidsSeen;  // per scan: triangles whose centroid it sees
  std::vector<std::int64_t> chosenBy;     // per scan: triangles that chose it
  MeshParts parts;
  std::vector<char> partSeen;             // per part: some triangle of it is seen
  std::int64_t unseenTriangles = 0;
  std::int32_t unseenParts = 0;
  double unseenSurface = 0;               // share of the surface area no scan sees, 0 .. 1

  bool seen(std::size_t triangle) const { return chosenScans[triangle] >= 0; }
};

// Takes what the scans saw and finds the parts and counts.
Sightings summarizeSightings(const PreparedMesh& mesh, ScanSightings scans);

// Reports the sightings: when verbose, the triangles chosen per scan, the
// unseen triangle count (when not 0) and the part count (when more than 1)
// on standard output; on standard error each usable scan that sees no part
// of the mesh or colours none of it (named, with its transform file, or
// --xForms when there is none), and a warning when more than half of the
// surface is unseen. When no triangle is seen, prints the failure on
// standard error and returns false.
bool reportSightings(const Sightings& sightings, bool verbose, const char* meshName,
                     const std::vector<std::string>& scanNames, const std::vector<std::string>& xFormNames);

// The groups of the fit's per-part integrals: each seen triangle in the
// group of its part, unseen ones in none. The default (every triangle in
// group 0) when the mesh is one part and every triangle is seen.
TriangleGroups fitGroups(const Sightings& sightings);

#endif
