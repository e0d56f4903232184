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

#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

using testsupport::runVelmora;

namespace {

struct Variant {
  std::string name;
  std::vector<std::string> options;
};

// The four builds, both integration paths and the three fit modes.
std::vector<Variant> allVariants() {
  const std::vector<Variant> builds = {
      {"dual-float", {}}, {"dual-double", {"--double"}}, {"primal-float", {"--primal"}},
      {"primal-double", {"--primal", "--double"}}};
  const std::vector<Variant> paths = {{"exact", {}}, {"montecarlo", {"--monteCarlo", "40000"}}};
  const std::vector<Variant> fits = {{"gradient", {}}, {"value", {"--gWeight", "0"}}, {"both", {"--vWeight", "1"}}};
  std::vector<Variant> all;
  for (const Variant& b : builds)
    for (const Variant& p : paths)
      for (const Variant& f : fits) {
        Variant v{b.name + "-" + p.name + "-" + f.name, b.options};
        v.options.insert(v.options.end(), p.options.begin(), p.options.end());
        v.options.insert(v.options.end(), f.options.begin(), f.options.end());
        all.push_back(v);
      }
  return all;
}

fixture::Vec3 position(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")};
}

fixture::Vec3 color(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "red"), vertices.value(k, "green"), vertices.value(k, "blue")};
}

struct RegionMean {
  int vertices = 0;
  fixture::Vec3 offset;  // mean of output colour - known colour, per channel
  fixture::Vec3 colour;  // mean output colour
};

// The mean over the output vertices for which `inRegion` holds.
RegionMean regionMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                      const std::function<bool(fixture::Vec3)>& inRegion) {
  RegionMean mean;
  const auto& vertices = output.element("vertex");
  for (long long k = 0; k < vertices.count; ++k) {
    const fixture::Vec3 p = position(vertices, k);
    if (!inRegion(p)) continue;
    ++mean.vertices;
    mean.offset = mean.offset + (color(vertices, k) - scene.color(p));
    mean.colour = mean.colour + color(vertices, k);
  }
  if (mean.vertices > 0) {
    mean.offset = mean.offset * (1.0 / mean.vertices);
    mean.colour = mean.colour * (1.0 / mean.vertices);
  }
  return mean;
}

void expectWithin(const RegionMean& mean, double levels, const std::string& what) {
  ASSERT_GT(mean.vertices, 0) << what;
  EXPECT_LE(std::fabs(mean.offset.x), levels) << what << " red";
  EXPECT_LE(std::fabs(mean.offset.y), levels) << what << " green";
  EXPECT_LE(std::fabs(mean.offset.z), levels) << what << " blue";
}

// Files of a scene: the input mesh, the range grids, their lists.
struct SceneFiles {
  testsupport::TempDir dir;
  fixture::Scene scene;
  fixture::ScanSet scans;
  std::string mesh = dir.file("mesh.ply");

  SceneFiles(fixture::Scene s, const fixture::MeshResolution& resolution) : scene(std::move(s)) {
    for (fixture::Scanner& scanner : scene.scanners) scanner.gain = 1.0;
    fixture::writeInputMesh(mesh, fixture::surfaceMesh(scene, resolution), {fixture::PlyStorage::BinaryLittleEndian});
    fixture::ScanSetOptions options;
    options.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
    scans = fixture::writeScanSet(dir.path(), scene, options);
  }

  testsupport::RunResult run(const std::string& out, const std::vector<std::string>& extra,
                             const std::string& depth = "5") const {
    std::vector<std::string> args{"--in",     mesh, "--out", out, "--scans", scans.scanList, "--xForms",
                                  scans.transformList, "--depth", depth};
    args.insert(args.end(), extra.begin(), extra.end());
    return runVelmora(args);
  }
};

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

// The sphere seen by that scanner alone: about half of it is unseen.
fixture::Scene sphereFromOneSide() {
  fixture::Scene scene = fixture::sphereScene(0);
  scene.scanners = {upperHalfView()};
  return scene;
}

// The default scene's sphere and box, two parts seen by four scanners.
fixture::Scene twoParts() { return fixture::defaultScene(4, 96, 72); }

// The sphere and box seen by that scanner alone: the box is a part no scan
// sees, and most of the surface is unseen.
fixture::Scene twoPartsOneUnseen() {
  fixture::Scene scene = fixture::defaultScene(0);
  scene.scanners = {upperHalfView()};
  return scene;
}

}  // namespace

TEST(SightingsEndToEnd, PartlySeenSphereKeepsTheScanColourAndFillsTheRest) {
  const SceneFiles files(sphereFromOneSide(), {24, 12, 4});
  const fixture::Scanner& scanner = files.scene.scanners[0];
  // Well inside the scanner's view, away from the edge of what it sees.
  const auto seen = [&](fixture::Vec3 p) {
    return p.z > 0.3 && p.y > 0.3 && files.scene.visibleFrom(scanner, p, 1e-3);
  };
  const auto farSide = [](fixture::Vec3 p) { return p.y < -0.5; };
  for (const Variant& v : allVariants()) {
    const std::string out = files.dir.file(v.name + ".ply");
    const auto result = files.run(out, v.options);
    ASSERT_EQ(result.status, 0) << v.name << result.err;
    const fixture::PlyTable table = fixture::readPlyTable(out);
    expectWithin(regionMean(files.scene, table, seen), 2.0, v.name + " seen side");
    // The field carries colour into what no scan sees (smoothly with a
    // gradient term, from the coarse depths' corrections with the value
    // term alone): it is not the black of the zero colour.
    const RegionMean unseen = regionMean(files.scene, table, farSide);
    EXPECT_GT(std::min({unseen.colour.x, unseen.colour.y, unseen.colour.z}), 60) << v.name;
  }
  // Without the solve an unseen triangle's corners are black.
  const std::string out = files.dir.file("nosolver.ply");
  ASSERT_EQ(files.run(out, {"--noSolver"}).status, 0);
  const RegionMean unseen = regionMean(files.scene, fixture::readPlyTable(out), farSide);
  EXPECT_EQ(unseen.colour.x + unseen.colour.y + unseen.colour.z, 0);
}

TEST(SightingsEndToEnd, EachPartOfTheMeshKeepsItsOwnLevel) {
  const SceneFiles files(twoParts(), {24, 12, 4});
  const auto seenBy = [&](fixture::Vec3 p) { return !files.scene.scannersSeeing(p, 1e-3).empty(); };
  const auto onSphere = [&](fixture::Vec3 p) { return p.x < 1.3 && seenBy(p); };
  const auto onBox = [&](fixture::Vec3 p) { return p.x > 1.3 && seenBy(p); };
  for (const Variant& v : allVariants()) {
    const std::string out = files.dir.file(v.name + ".ply");
    const auto result = files.run(out, v.options);
    ASSERT_EQ(result.status, 0) << v.name << result.err;
    const fixture::PlyTable table = fixture::readPlyTable(out);
    expectWithin(regionMean(files.scene, table, onSphere), 2.0, v.name + " sphere");
    expectWithin(regionMean(files.scene, table, onBox), 2.0, v.name + " box");
  }
}

TEST(SightingsEndToEnd, APartNoScanSeesIsBlackAndTheOtherKeepsItsColour) {
  const SceneFiles files(twoPartsOneUnseen(), {24, 12, 4});
  const fixture::Scanner& scanner = files.scene.scanners[0];
  const auto seen = [&](fixture::Vec3 p) {
    return p.z > 0.3 && p.y > 0.3 && files.scene.visibleFrom(scanner, p, 1e-3);
  };
  const auto onBox = [](fixture::Vec3 p) { return p.x > 1.3; };
  for (const Variant& v : allVariants()) {
    const std::string out = files.dir.file(v.name + ".ply");
    const auto result = files.run(out, v.options);
    ASSERT_EQ(result.status, 0) << v.name << result.err;
    const fixture::PlyTable table = fixture::readPlyTable(out);
    expectWithin(regionMean(files.scene, table, seen), 2.0, v.name + " seen side of the sphere");
    const RegionMean box = regionMean(files.scene, table, onBox);
    ASSERT_GT(box.vertices, 0);
    EXPECT_EQ(box.colour.x + box.colour.y + box.colour.z, 0) << v.name;
  }
}

TEST(SightingsEndToEnd, VerboseRunsCountUnseenTrianglesAndParts) {
  const SceneFiles files(twoPartsOneUnseen(), {24, 12, 4});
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
  fixture::Scene elsewhere = sphereFromOneSide();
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
