/*
 * Checks how the scan chosen for each triangle is turned into counts, fit groups and console
 * messages. The tests pair a three-triangle mesh with hand-built sightings, pass both to
 * summarizeSightings, and hand its result to fitGroups or reportSightings. The file names given to
 * reportSightings matter only as text expected back in the messages. Captured output is compared
 * whole, so wording, line order and spacing all count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Sightings.h"
#include "support/TestSupport.h"
#include "tests/io/MeshTestData.h"

namespace {

using meshtest::triangle;
using meshtest::vertexAt;

// Two parts: a unit right triangle pair (doubled area 1 each) and one
// triangle of doubled area 2.
PreparedMesh twoPartMesh() {
  PreparedMesh mesh;
  mesh.vertices = {vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0), vertexAt(1, 1, 0),
                   vertexAt(0, 0, 5), vertexAt(2, 0, 5), vertexAt(0, 1, 5)};
  // Triangles 0 and 1 share vertices 1 and 2 and so form one part; triangle 2 has vertices 4 to 6
  // to itself. The tests list chosen scans in this triangle order.
  mesh.triangles = {triangle(0, 1, 2), triangle(1, 3, 2), triangle(4, 5, 6)};
  return mesh;
}

// One usable scan more than the highest chosen; each chosen scan saw the
// centroids of the triangles that chose it.
ScanSightings chosenOnly(const std::vector<std::int32_t>& chosen, int scans = 0) {
  ScanSightings s;
  s.chosenScans = chosen;
  // A chosen scan of -1 stands for an unseen triangle and gives 0 here, so it never raises the
  // count; {2, -1, -1} gives 3 scans. The scans argument is a lower bound, needed when no triangle
  // is seen.
  for (std::int32_t c : chosen) scans = std::max(scans, c + 1);
  s.scanUsable.assign(static_cast<std::size_t>(scans), 1);
  s.centroidsSeen.assign(static_cast<std::size_t>(scans), 0);
  for (std::int32_t c : chosen)
    if (c >= 0) ++s.centroidsSeen[static_cast<std::size_t>(c)];
  return s;
}

}  // namespace

TEST(Sightings, CountsUnseenTrianglesSurfaceAndParts) {
  const PreparedMesh mesh = twoPartMesh();
  const Sightings s = summarizeSightings(mesh, chosenOnly({2, -1, -1}));
  EXPECT_EQ(s.parts.count, 2);
  EXPECT_EQ(s.unseenTriangles, 2);
  EXPECT_EQ(s.unseenParts, 1);
  EXPECT_EQ(s.partSeen, (std::vector<char>{1, 0}));
  // Triangles 1 and 2 are unseen, with doubled areas 1 and 2 out of 4 in all. The share is by
  // area, not by the 2 of 3 triangles.
  EXPECT_DOUBLE_EQ(s.unseenSurface, 3.0 / 4.0);

  // Seen triangles go to their part's group, unseen ones to none.
  const TriangleGroups groups = fitGroups(s);
  // The unseen part still counts as a group, though no triangle belongs to it.
  EXPECT_EQ(groups.count(), 2);
  EXPECT_TRUE(groups.anyWithoutGroup());
  EXPECT_EQ(groups.of(0), 0);
  EXPECT_EQ(groups.of(1), TriangleGroups::none);
  EXPECT_EQ(groups.of(2), TriangleGroups::none);

  // One part, every triangle seen: the default groups.
  PreparedMesh one = mesh;
  // Vertices 4 to 6 stay behind unused, and must not count as a part.
  one.triangles.pop_back();
  const TriangleGroups plain = fitGroups(summarizeSightings(one, chosenOnly({0, 1})));
  EXPECT_EQ(plain.count(), 1);
  EXPECT_FALSE(plain.anyWithoutGroup());
  EXPECT_EQ(plain.of(1), 0);
}

TEST(Sightings, ReportsCountsWarnsAboveHalfUnseenAndFailsWhenNothingIsSeen) {
  const PreparedMesh mesh = twoPartMesh();
  struct Case {
    std::vector<std::int32_t> chosen;
    bool verbose;
    bool passes;
    std::string out;
    bool warns;
  };
  // The warning needs more than half of the surface unseen, verbose or not. In the third case
  // triangle 2 alone is unseen, area 2 of 4, exactly 50 %, so there is none; {-1, 0, -1} leaves 3
  // of 4 unseen and warns.
  const std::vector<Case> cases = {
      {{0, 0, 0}, true, true, "    Triangles per scan: 3\n            Mesh parts: 2 (0 of them unseen)\n", false},
      {{0, 0, 0}, false, true, "", false},
      {{0, 1, -1}, true, true,
       "    Triangles per scan: 1 / 1\n      Unseen triangles: 1 of 3 (50.0 % of the surface)\n"
       "            Mesh parts: 2 (1 of them unseen)\n",
       false},
      {{-1, 0, -1}, false, true, "", true},
      {{-1, -1, -1}, false, false, "", false},
  };
  for (const Case& c : cases) {
    testsupport::CaptureStdout out;
    ::testing::internal::CaptureStderr();
    // The lower bound of 1 keeps a.ply as a usable scan when nothing is chosen, so that the
    // failing case can name it. With no transform names, its message asks for --xForms instead of
    // citing a file.
    const bool passed = reportSightings(summarizeSightings(mesh, chosenOnly(c.chosen, 1)), c.verbose, "m.ply",
                                        {"a.ply", "b.ply"}, {});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(out.take(), c.out);
    if (!c.passes)
      EXPECT_EQ(err,
                "Scan a.ply sees no part of the mesh: give its transform with --xForms unless it is in the mesh's "
                "frame\n"
                "No scan sees any triangle of m.ply: check the scans' transforms (--xForms) and that the scans are "
                "of this mesh; nothing is written\n");
    else if (c.warns)
      EXPECT_EQ(err,
                "Warning: no scan sees 75.0 % of the surface of m.ply (2 of 3 triangles); check the scans' "
                "transforms (--xForms)\n");
    else
      EXPECT_EQ(err, "");
  }
}

TEST(Sightings, NamesEachUsableScanThatSeesOrColoursNoPartOfTheMesh) {
  const PreparedMesh mesh = twoPartMesh();
  // Scan 0 colours everything; scan 1 saw one centroid but was never chosen;
  // scan 2 saw nothing; scan 3 could not be read (already reported).
  ScanSightings scans;
  scans.chosenScans = {0, 0, 0};
  scans.scanUsable = {1, 1, 1, 0};
  // Scan 3 has no centroids either, just like scan 2; only its zero in scanUsable keeps it out of
  // the messages.
  scans.centroidsSeen = {3, 1, 0, 0};
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(reportSightings(summarizeSightings(mesh, scans), false, "m.ply", {"s0.ply", "s1.ply", "s2.ply", "s3.ply"},
                              {"t0.xf", "t1.xf", "t2.xf", "t3.xf"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Scan s1.ply colours no part of the mesh: other scans see all it sees better; check its transform t1.xf\n"
            "Scan s2.ply sees no part of the mesh: check its transform t2.xf\n");
}
