// Whole runs on scenes in which scans record what is not the mesh's
// surface: an occluder in front of a scanner, empty cells exported as
// no-return points at the scanner, scans whose transforms are inverted or
// far away. A scan colours a triangle only where its hit lies on the
// triangle's surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KnownColourScene.h"
#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SceneScans.h"
#include "support/TestSupport.h"

using knowncolour::regionMean;
using knowncolour::SceneFiles;
using knowncolour::Variant;

namespace {

const fixture::MeshResolution kResolution{24, 12, 4};

// The sphere alone, seen whole by its six axis scanners, gain 1.
fixture::Scene sphere() { return fixture::sphereScene(6, 96, 72); }

// The sphere seen by its +z scanner alone.
fixture::Scene sphereFromOneSide() { return fixture::sphereScene(1, 96, 72); }

// The six scanners, the first of them narrow: its raster covers only the
// upper half of the sphere.
fixture::Scene sphereWithNarrowFirstScan() {
  fixture::Scene scene = sphere();
  scene.scanners[0].lookAt = {0, 0.7, 0};
  scene.scanners[0].verticalFovDegrees = 14;
  return scene;
}

// Scanner 0's grid with a vertical pole between it and the sphere (40 % of
// the way from the scanner): the pole's cells are magenta.
fixture::RangeGridData gridWithPole(const fixture::Scene& scene) {
  fixture::Scene withPole = scene;
  withPole.box = fixture::Box{{-0.08, -3, 3.9}, {0.08, 3, 4.1}};
  fixture::RangeGridData grid = fixture::castRangeGrid(withPole, withPole.scanners[0]);
  for (fixture::ScanPoint& p : grid.points)
    if (p.surface == fixture::kBoxSurface) p.color = {255, 0, 255};
  return grid;
}

// A scanner's grid with every empty cell a no-return point: at the
// scanner, no normal, colour 0.
fixture::RangeGridData gridWithNoReturns(const fixture::Scene& scene, const fixture::Scanner& scanner) {
  fixture::RangeGridData grid = fixture::castRangeGrid(scene, scanner);
  fixture::RangeGridData out = grid;
  out.points.clear();
  for (int row = 0; row < grid.height; ++row)
    for (int column = 0; column < grid.width; ++column) {
      const int cell = grid.cell(column, row);
      fixture::ScanPoint p;
      if (cell >= 0) p = grid.points[static_cast<std::size_t>(cell)];
      p.column = column;
      p.row = row;
      out.cells[static_cast<std::size_t>(row * grid.width + column)] = static_cast<int>(out.points.size());
      out.points.push_back(p);
    }
  return out;
}

// Replaces scan i of the files by the grid (or the scan mesh made from it).
void replaceScan(const SceneFiles& files, std::size_t i, const fixture::RangeGridData& grid,
                 fixture::ScanKind kind) {
  const fixture::PlyOptions ply{fixture::PlyStorage::BinaryLittleEndian};
  const bool written =
      kind == fixture::ScanKind::RangeGrid
          ? fixture::writeRangeGrid(files.scans.scans[i], grid, ply, fixture::Frame::Scanner)
          : fixture::writeScanMesh(files.scans.scans[i],
                                   fixture::triangulateRangeGrid(grid, files.scene.scanners[i]),
                                   fixture::Frame::Scanner, ply);
  ASSERT_TRUE(written);
}

int magentaVertices(const fixture::PlyTable& table) {
  const auto& vertices = table.element("vertex");
  int count = 0;
  for (long long k = 0; k < vertices.count; ++k) {
    const fixture::Vec3 c = knowncolour::color(vertices, k);
    if (c.x > 200 && c.y < 50 && c.z > 200) ++count;
  }
  return count;
}

std::vector<std::string> scanPathOptions(fixture::ScanKind kind) {
  return kind == fixture::ScanKind::ScanMesh ? std::vector<std::string>{"--useKD"} : std::vector<std::string>{};
}

std::string kindName(fixture::ScanKind kind) {
  return kind == fixture::ScanKind::ScanMesh ? "scan meshes" : "range grids";
}

}  // namespace

TEST(SightingToleranceEndToEnd, AnOccludersColourReachesNoVertex) {
  for (const fixture::ScanKind kind : {fixture::ScanKind::RangeGrid, fixture::ScanKind::ScanMesh}) {
    const SceneFiles files(sphereFromOneSide(), kResolution, kind);
    replaceScan(files, 0, gridWithPole(files.scene), kind);
    for (const Variant& build : knowncolour::builds()) {
      const std::string what = kindName(kind) + " " + build.name;
      std::vector<std::string> options = build.options;
      const std::vector<std::string> path = scanPathOptions(kind);
      options.insert(options.end(), path.begin(), path.end());
      const std::string out = files.dir.file("pole.ply");
      const auto result = files.run(out, options);
      ASSERT_EQ(result.status, 0) << what << result.err;
      EXPECT_EQ(magentaVertices(fixture::readPlyTable(out)), 0) << what;
    }
  }
}

// The sphere seen from one side, its empty cells exported as no-return
// points: the fit over what the scanner sees is that of the sound scan.
TEST(SightingToleranceEndToEnd, NoReturnPointsChangeTheFitByLessThanAThirdOfALevel) {
  const SceneFiles sound(sphereFromOneSide(), kResolution);
  const SceneFiles noReturns(sphereFromOneSide(), kResolution);
  for (std::size_t i = 0; i < noReturns.scene.scanners.size(); ++i)
    replaceScan(noReturns, i, gridWithNoReturns(noReturns.scene, noReturns.scene.scanners[i]),
                fixture::ScanKind::RangeGrid);
  const auto seen = [&](fixture::Vec3 p) { return !sound.scene.scannersSeeing(p, 1e-3).empty(); };
  for (const Variant& build : knowncolour::builds()) {
    const std::string a = sound.dir.file("sound.ply"), b = noReturns.dir.file("noreturns.ply");
    ASSERT_EQ(sound.run(a, build.options).status, 0) << build.name;
    ASSERT_EQ(noReturns.run(b, build.options).status, 0) << build.name;
    const double soundRms = regionMean(sound.scene, fixture::readPlyTable(a), seen).rms;
    const double rms = regionMean(noReturns.scene, fixture::readPlyTable(b), seen).rms;
    EXPECT_NEAR(rms, soundRms, 0.3) << build.name;
  }
}

// Scan 0 with its own transform and scans 1 to 5 with their transforms
// inverted: the inverted ones see no part of the mesh, are named, and the
// output is that of scan 0 alone (which leaves part of the sphere unseen).
TEST(SightingToleranceEndToEnd, MisplacedScansAreNamedAndChangeNothing) {
  for (const fixture::ScanKind kind : {fixture::ScanKind::RangeGrid, fixture::ScanKind::ScanMesh}) {
    const SceneFiles files(sphereWithNarrowFirstScan(), kResolution, kind);
    for (std::size_t i = 1; i < files.scans.transforms.size(); ++i)
      ASSERT_TRUE(fixture::writeTransform(files.scans.transforms[i], files.scene.scanners[i].pose().rigidInverse()));
    const std::string aloneList = files.dir.file("alone.txt"), aloneTransforms = files.dir.file("alone-xf.txt");
    fixture::writeList(aloneList, {files.scans.scans[0]});
    fixture::writeList(aloneTransforms, {files.scans.transforms[0]});
    for (const Variant& build : knowncolour::builds()) {
      const std::string what = kindName(kind) + " " + build.name;
      std::vector<std::string> options = build.options;
      const std::vector<std::string> path = scanPathOptions(kind);
      options.insert(options.end(), path.begin(), path.end());
      const std::string all = files.dir.file("all.ply"), alone = files.dir.file("alone.ply");
      const auto result = files.run(all, options);
      ASSERT_EQ(result.status, 0) << what << result.err;
      for (std::size_t i = 1; i < files.scans.scans.size(); ++i)
        EXPECT_NE(result.err.find("Scan " + files.scans.scans[i] + " sees no part of the mesh: check its transform " +
                                  files.scans.transforms[i] + "\n"),
                  std::string::npos)
            << what << result.err;
      EXPECT_EQ(result.err.find("Scan " + files.scans.scans[0]), std::string::npos) << what << result.err;

      std::vector<std::string> args{"--in", files.mesh, "--out", alone, "--scans", aloneList, "--xForms",
                                    aloneTransforms, "--depth", "5"};
      args.insert(args.end(), options.begin(), options.end());
      ASSERT_EQ(testsupport::runVelmora(args).status, 0) << what;
      const fixture::PlyTable a = fixture::readPlyTable(all), b = fixture::readPlyTable(alone);
      for (const char* channel : {"red", "green", "blue"})
        EXPECT_EQ(a.element("vertex").property(channel).values, b.element("vertex").property(channel).values)
            << what << " " << channel;
    }
  }
}

TEST(SightingToleranceEndToEnd, ScansPlacedFarAwayFailTheRun) {
  for (const fixture::ScanKind kind : {fixture::ScanKind::RangeGrid, fixture::ScanKind::ScanMesh}) {
    const SceneFiles files(sphere(), kResolution, kind);
    for (std::size_t i = 0; i < files.scans.transforms.size(); ++i) {
      fixture::Mat4 pose = files.scene.scanners[i].pose();
      pose.m[0][3] += 1e6;
      ASSERT_TRUE(fixture::writeTransform(files.scans.transforms[i], pose));
    }
    const std::string out = files.dir.file("far.ply");
    const auto result = files.run(out, scanPathOptions(kind));
    EXPECT_EQ(result.status, 1) << kindName(kind);
    EXPECT_NE(result.err.find("No scan sees any triangle of " + files.mesh), std::string::npos) << result.err;
    EXPECT_FALSE(testsupport::fileExists(out)) << kindName(kind);
  }
}

TEST(SightingToleranceEndToEnd, VerboseRunsCountTheTrianglesEachScanColours) {
  const SceneFiles files(sphere(), kResolution);
  const auto result = files.run(files.dir.file("counts.ply"), {"--verbose"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string label = "    Triangles per scan: ";
  const std::size_t at = result.out.find(label);
  ASSERT_NE(at, std::string::npos) << result.out;
  // Six counts that add up to the triangle count.
  const std::string line = result.out.substr(at + label.size(), result.out.find('\n', at) - at - label.size());
  long long sum = 0;
  int counts = 0;
  for (std::size_t from = 0; from < line.size();) {
    const std::size_t to = line.find(" / ", from);
    const long long count = std::stoll(line.substr(from, to - from));
    EXPECT_GT(count, 0) << line;
    sum += count;
    ++counts;
    from = to == std::string::npos ? line.size() : to + 3;
  }
  EXPECT_EQ(counts, 6) << line;
  EXPECT_EQ(sum, 2 * 24 * (12 - 1)) << line;
}
