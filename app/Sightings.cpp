/*
 * Turns the per-triangle scan choices into totals per scan, per mesh part and by surface area,
 * then reports them and derives the fit's triangle groups. summarizeSightings has to run first,
 * since the other functions only read the Sightings it fills. The result of reportSightings
 * decides whether the run goes on: on false, colorWithSolve returns before it reaches fitGroups.
 */
#include "app/Sightings.h"

#include <cstdio>
#include <string>
#include <utility>

#include "geometry/MeshTriangleArea.h"

Sightings summarizeSightings(const PreparedMesh& mesh, ScanSightings scans) {
  Sightings s;
  // Moved in before the triangle loop, because seen() reads s.chosenScans.
  s.chosenScans = std::move(scans.chosenScans);
  s.scanUsable = std::move(scans.scanUsable);
  s.centroidsSeen = std::move(scans.centroidsSeen);
  s.chosenBy.assign(s.scanUsable.size(), 0);
  for (std::int32_t scan : s.chosenScans)
    if (scan >= 0) ++s.chosenBy[static_cast<std::size_t>(scan)];
  s.parts = findMeshParts(mesh.vertices.size(), mesh.triangles);
  s.partSeen.assign(static_cast<std::size_t>(s.parts.count), 0);
  double total = 0, unseen = 0;
  for (std::size_t l = 0; l < mesh.triangles.size(); ++l) {
    // The doubled area serves as it is: the factor 2 cancels in unseen / total.
    const double area = doubledTriangleArea(mesh.vertices, mesh.triangles[l]);
    total += area;
    if (s.seen(l)) {
      s.partSeen[static_cast<std::size_t>(s.parts.ofTriangle[l])] = 1;
    } else {
      ++s.unseenTriangles;
      unseen += area;
    }
  }
  for (char seen : s.partSeen)
    if (!seen) ++s.unseenParts;
  // A surface of no measure (or one whose measure is not a number) counts
  // by triangles.
  s.unseenSurface = total > 0 ? unseen / total
                              : static_cast<double>(s.unseenTriangles) / static_cast<double>(mesh.triangles.size());
  return s;
}

namespace {

// The hint at a scan's placement: its transform file, or the option.
std::string transformHint(const std::vector<std::string>& xFormNames, std::size_t scan) {
  // A non-empty transform list has one name per scan, as readLists refuses differing counts, so
  // the scan's index fits both lists.
  return xFormNames.empty() ? std::string("give its transform with --xForms unless it is in the mesh's frame")
                            : "check its transform " + xFormNames[scan];
}

}  // namespace

bool reportSightings(const Sightings& s, bool verbose, const char* meshName,
                     const std::vector<std::string>& scanNames, const std::vector<std::string>& xFormNames) {
  const std::size_t triangles = s.chosenScans.size();
  for (std::size_t g = 0; g < s.scanUsable.size(); ++g) {
    if (!s.scanUsable[g]) continue;
    if (s.centroidsSeen[g] == 0)
      std::fprintf(stderr, "Scan %s sees no part of the mesh: %s\n", scanNames[g].c_str(),
                   transformHint(xFormNames, g).c_str());
    else if (s.chosenBy[g] == 0)
      std::fprintf(stderr, "Scan %s colours no part of the mesh: other scans see all it sees better; %s\n",
                   scanNames[g].c_str(), transformHint(xFormNames, g).c_str());
  }
  // Tested after the per-scan messages, so a failing run still names the scans that see nothing.
  if (s.unseenTriangles == static_cast<std::int64_t>(triangles)) {
    std::fprintf(stderr,
                 "No scan sees any triangle of %s: check the scans' transforms (--xForms) and that the scans are "
                 "of this mesh; nothing is written\n",
                 meshName);
    return false;
  }
  if (verbose && !s.chosenBy.empty()) {
    std::printf("    Triangles per scan:");
    for (std::size_t g = 0; g < s.chosenBy.size(); ++g)
      std::printf("%s%lld", g == 0 ? " " : " / ", static_cast<long long>(s.chosenBy[g]));
    std::printf("\n");
  }
  if (verbose && s.unseenTriangles > 0)
    std::printf("      Unseen triangles: %lld of %zu (%.1f %% of the surface)\n",
                static_cast<long long>(s.unseenTriangles), triangles, 100 * s.unseenSurface);
  if (verbose && s.parts.count > 1)
    std::printf("            Mesh parts: %d (%d of them unseen)\n", s.parts.count, s.unseenParts);
  // Judged by area, not by count: one unseen triangle of area 6 beside three seen ones totalling 4
  // gives 0.6 and warns. Exactly half does not.
  if (s.unseenSurface > 0.5)
    std::fprintf(stderr,
                 "Warning: no scan sees %.1f %% of the surface of %s (%lld of %zu triangles); check the scans' "
                 "transforms (--xForms)\n",
                 100 * s.unseenSurface, meshName, static_cast<long long>(s.unseenTriangles), triangles);
  return true;
}

TriangleGroups fitGroups(const Sightings& s) {
  if (s.unseenTriangles == 0 && s.parts.count <= 1) return TriangleGroups();
  std::vector<std::int32_t> groupOf(s.chosenScans.size());
  for (std::size_t l = 0; l < groupOf.size(); ++l)
    groupOf[l] = s.seen(l) ? s.parts.ofTriangle[l] : TriangleGroups::none;
  // The full part count is passed even when some parts are unseen, so that group numbers stay part
  // numbers. With parts 0, 1 and 2 and part 1 unseen, group 1 is left empty and colorVertices can
  // still look up shifts by part.
  return TriangleGroups(std::move(groupOf), s.parts.count);
}
