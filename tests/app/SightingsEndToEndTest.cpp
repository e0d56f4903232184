// Whole runs on scenes that the scans see only in part: a sphere seen from
// one side, a mesh of two parts (with one of them unseen), and a mesh that no
// scan sees at all. Every scanner has gain 1, so the scan colour is the
// scene's known colour and the mean solved colour of a seen region must
// match it, whatever the build, integration path and fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/KnownColourScene.h"
#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

using knowncolour::allVariants;
using knowncolour::expectWithin;
using knowncolour::RegionMean;
using knowncolour::regionMean;
using knowncolour::SceneFiles;
using knowncolour::Variant;
using testsupport::runVelmora;

namespace {

// A narrow scanner on +z whose raster covers the upper half of the unit
// sphere: what lies below y = 0 or beyond x = 1 is outside it.
fixture::Scanner upperHalfView() {
  fixture::Scanner scanner;
  scanner.position = {0, 0, 6};
  scanner.lookAt = {0, 0.7, 0};
  scanner.verticalFovDegrees = 14;
  scanner.width = 96;
  scanner.height = 72;
  return scanner;
}

// The sphere seen by its four scanners round the y axis: the caps round the
// poles at y = 1 and y = -1 are unseen.
fixture::Scene sphereWithoutPoles() {
  fixture::Scene scene = fixture::sphereScene(4, 96, 72);
  return scene;
}

// The default scene's sphere and box, two parts seen by four scanners.
fixture::Scene twoParts() { return fixture::defaultScene(4, 96, 72); }

// The sphere and box seen by the narrow scanner alone: the box is a part no
// scan sees, and most of the surface is unseen.
fixture::Scene mostlyUnseen() {
  fixture::Scene scene = fixture::defaultScene(0);
  scene.scanners = {upperHalfView()};
  return scene;
}

// The sphere and box seen by four scanners on the y and z axes whose
// rasters the box, beyond x = 1.6, lies outside: the box is a part no scan
// sees.
fixture::Scene twoPartsOneUnseen() {
  fixture::Scene scene = fixture::defaultScene(0);
  const fixture::Scene round = fixture::sphereScene(6, 96, 72);
  for (const int i : {0, 1, 4, 5}) {
    fixture::Scanner scanner = round.scanners[static_cast<std::size_t>(i)];
    scanner.verticalFovDegrees = 20;
    scene.scanners.push_back(scanner);
  }
  return scene;
}

}  // namespace

TEST(SightingsEndToEnd, PartlySeenSphereKeepsTheScanColourAndFillsTheRest) {
  const SceneFiles files(sphereWithoutPoles(), {24, 12, 4});
  const auto farSide = [](fixture::Vec3 p) { return std::fabs(p.y) > 0.97; };
  // The seen surface: the triangles that the scan colours without the solve,
  // whose unseen corners are black.
  const fixture::PlyTable seen = files.output("nosolver", {"--noSolver"});
  const RegionMean black = regionMean(files.scene, seen, farSide);
  EXPECT_EQ(black.colour.x + black.colour.y + black.colour.z, 0);
  for (const Variant& v : allVariants()) {
    const fixture::PlyTable table = files.output(v.name, v.options);
    expectWithin(knowncolour::seenSurfaceMean(files.scene, table, seen), 2.0, v.name + " seen side");
    // With a gradient term the field carries colour smoothly into what no
    // scan sees: it is not the black of the zero colour. (The value term
    // alone leaves there what the coarse depths' corrections give.)
    if (v.name.find("-value") == std::string::npos) {
      const RegionMean unseen = regionMean(files.scene, table, farSide);
      EXPECT_GT(std::min({unseen.colour.x, unseen.colour.y, unseen.colour.z}), 60) << v.name;
    }
  }
}

TEST(SightingsEndToEnd, EachPartOfTheMeshKeepsItsOwnLevel) {
  const SceneFiles files(twoParts(), {24, 12, 4});
  const auto seenBy = [&](fixture::Vec3 p) { return !files.scene.scannersSeeing(p, 1e-3).empty(); };
  const auto onSphere = [&](fixture::Vec3 p) { return p.x < 1.3 && seenBy(p); };
  const auto onBox = [&](fixture::Vec3 p) { return p.x > 1.3 && seenBy(p); };
  for (const Variant& v : allVariants()) {
    const fixture::PlyTable table = files.output(v.name, v.options);
    expectWithin(regionMean(files.scene, table, onSphere), 2.0, v.name + " sphere");
    expectWithin(regionMean(files.scene, table, onBox), 2.0, v.name + " box");
  }
}

TEST(SightingsEndToEnd, APartNoScanSeesIsBlackAndTheOtherKeepsItsColour) {
  const SceneFiles files(twoPartsOneUnseen(), {24, 12, 4});
  const auto onBox = [](fixture::Vec3 p) { return p.x > 1.3; };
  const fixture::PlyTable seen = files.output("nosolver", {"--noSolver"});
  for (const Variant& v : allVariants()) {
    const fixture::PlyTable table = files.output(v.name, v.options);
    expectWithin(knowncolour::seenSurfaceMean(files.scene, table, seen), 2.0, v.name + " seen side of the sphere");
    const RegionMean box = regionMean(files.scene, table, onBox);
    ASSERT_GT(box.vertices, 0);
    EXPECT_EQ(box.colour.x + box.colour.y + box.colour.z, 0) << v.name;
  }
}

TEST(SightingsEndToEnd, VerboseRunsCountUnseenTrianglesAndParts) {
  const SceneFiles files(mostlyUnseen(), {24, 12, 4});
  for (const bool solve : {true, false}) {
    std::vector<std::string> options{"--verbose"};
    if (!solve) options.push_back("--noSolver");
    const auto result = files.run(files.dir.file("counts.ply"), options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("      Unseen triangles: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("            Mesh parts: 2 (1 of them unseen)\n"), std::string::npos) << result.out;
    // Most of the surface (the box and the sphere's far side) is unseen.
    EXPECT_NE(result.err.find("Warning: no scan sees "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("check the scans' transforms (--xForms)"), std::string::npos) << result.err;
  }
  // Without --verbose nothing is printed on standard output.
  const auto quiet = files.run(files.dir.file("quiet.ply"), {});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");

  // A fully seen mesh of one part prints neither line and no warning.
  const SceneFiles whole(fixture::sphereScene(6, 96, 72), {24, 12, 4});
  const auto result = whole.run(whole.dir.file("whole.ply"), {"--verbose"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("Unseen triangles"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Mesh parts"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

TEST(SightingsEndToEnd, ARunInWhichNoScanSeesTheMeshFailsAndWritesNothing) {
  // The sphere's scans, and an input mesh of the same sphere placed far to
  // the side of the scanner's view.
  fixture::Scene elsewhere = fixture::sphereScene(0);
  elsewhere.scanners = {upperHalfView()};
  const SceneFiles files(elsewhere, {24, 12, 4});
  elsewhere.sphere->center = {20, 0, 0};
  const std::string mesh = files.dir.file("elsewhere.ply");
  fixture::writeInputMesh(mesh, fixture::surfaceMesh(elsewhere, {24, 12, 4}));
  for (const bool solve : {true, false}) {
    const std::string out = files.dir.file("nothing.ply");
    std::vector<std::string> args{"--in", mesh, "--out", out, "--scans", files.scans.scanList, "--xForms",
                                  files.scans.transformList, "--depth", "5"};
    if (!solve) args.push_back("--noSolver");
    const auto result = runVelmora(args);
    EXPECT_EQ(result.status, 1) << (solve ? "solve" : "--noSolver");
    EXPECT_NE(result.err.find("No scan sees any triangle of " + mesh + ": check the scans' transforms (--xForms)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(testsupport::fileExists(out));
  }
}
