// Whole runs of the program on a scene with a known colour field, seen by
// scanners of different brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/EndToEndScene.h"

using testsupport::runVelmora;

namespace {

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = std::make_unique<endtoend::Scene>(); }
  static void TearDownTestSuite() { scene.reset(); }
  static std::unique_ptr<endtoend::Scene> scene;

  // A run on the range grids (or the scan meshes with --useKD) with the
  // given extra options; returns the run and reads its output.
  static testsupport::RunResult run(const std::string& in, const std::string& out, std::vector<std::string> extra,
                                    bool scanMeshes = false) {
    const fixture::ScanSet& scans = scanMeshes ? scene->scanMeshes : scene->grids;
    std::vector<std::string> args{"--in", in, "--out", out, "--scans", scans.scanList, "--xForms",
                                  scans.transformList, "--depth", "5"};
    if (scanMeshes) args.push_back("--useKD");
    args.insert(args.end(), extra.begin(), extra.end());
    return runVelmora(args);
  }
};

std::unique_ptr<endtoend::Scene> EndToEnd::scene;

fixture::PlyStorage storageOf(const std::string& flagOrInput) {
  if (flagOrInput.find("-le") != std::string::npos) return fixture::PlyStorage::BinaryLittleEndian;
  if (flagOrInput.find("-be") != std::string::npos) return fixture::PlyStorage::BinaryBigEndian;
  return fixture::PlyStorage::Ascii;
}

}  // namespace

TEST_F(EndToEnd, NoSolverWritesEachScansOwnColours) {
  for (const bool scanMeshes : {false, true})
    for (const std::string& in : {scene->meshAscii, scene->meshLittle, scene->meshBig}) {
      const std::string out = scene->out("nosolver.ply");
      const auto result = run(in, out, {"--noSolver"}, scanMeshes);
      const std::string where = in + (scanMeshes ? " scan meshes" : " range grids");
      ASSERT_EQ(result.status, 0) << where << result.err;
      const fixture::PlyTable table = fixture::readPlyTable(out);
      EXPECT_EQ(table.storage, storageOf(in)) << where;
      EXPECT_LT(endtoend::largestCornerDistance(scene->mesh, table), 1e-5) << where;

      // Header: the banner, one line per option given (table order), the tree line.
      ASSERT_EQ(table.comments.size(), scanMeshes ? 9u : 8u) << where;
      EXPECT_EQ(table.comments[0], "Running Velmora");
      EXPECT_EQ(table.comments[1], "\t--in " + in + " ");
      EXPECT_EQ(table.comments[4], "\t--xForms " + (scanMeshes ? scene->scanMeshes : scene->grids).transformList + " ");
      EXPECT_EQ(table.comments[5], "\t--depth 5 ");
      EXPECT_EQ(table.comments.back().rfind("#             Tree set in: ", 0), 0u) << table.comments.back();

      // A vertex takes the colour function of the last triangle around it, whose
      // scan may see the vertex itself only at a grazing angle or not at all:
      // about one vertex in ten, at the edges of the scans' views.
      const endtoend::ColorReport colors = endtoend::compareColors(scene->scene, table, 2.0);
      EXPECT_GT(colors.seenVertices, static_cast<int>(scene->mesh.vertices.size()) / 2) << where;
      EXPECT_GE(colors.matchingAScan, colors.seenVertices * 85 / 100) << where;
    }
}

TEST_F(EndToEnd, AsciiOutputWhateverTheInput) {
  const std::string out = scene->out("ascii.ply");
  const auto result = run(scene->meshBig, out, {"--noSolver", "--ascii", "--primal", "--double"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fixture::readPlyTable(out).storage, fixture::PlyStorage::Ascii);
}

TEST_F(EndToEnd, FailuresGiveAMessageAndAFailingStatus) {
  const std::string out = scene->out("fail.ply");
  const auto missingMesh = run(scene->out("missing.ply"), out, {"--noSolver"});
  EXPECT_EQ(missingMesh.status, 1);
  EXPECT_NE(missingMesh.err.find("Failed to read the input mesh"), std::string::npos);

  const auto noFolder = run(scene->meshLittle, scene->out("no/such/folder/out.ply"), {"--noSolver"});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(noFolder.err, "Cannot create the output mesh " + scene->out("no/such/folder/out.ply") + ": the folder " +
                              scene->out("no/such/folder") + " does not exist or is not writable (No such file or directory)\n");

  // A scan that cannot be read is reported and the run goes on with the others.
  const std::string list = scene->out("scans-with-missing.txt");
  testsupport::writeFile(list, scene->grids.scans[0] + "\n" + scene->out("gone.ply") + "\n");
  const std::string transforms = scene->out("xforms-with-missing.txt");
  testsupport::writeFile(transforms, scene->grids.transforms[0] + "\n" + scene->grids.transforms[1] + "\n");
  const auto missingScan =
      runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", list, "--xForms", transforms, "--noSolver"});
  EXPECT_EQ(missingScan.status, 0) << missingScan.err;
  EXPECT_NE(missingScan.err.find(scene->out("gone.ply")), std::string::npos) << missingScan.err;
  EXPECT_TRUE(testsupport::fileExists(out));
}

TEST_F(EndToEnd, SolvedColoursBlendTheScansWithoutSeams) {
  const std::string reference = scene->out("reference.ply");
  ASSERT_EQ(run(scene->meshLittle, reference, {"--noSolver"}).status, 0);
  const double noSolverJump = endtoend::meanEdgeJump(scene->scene, fixture::readPlyTable(reference));

  struct Case {
    std::vector<std::string> options;
    bool scanMeshes;
    std::string in;
    // How much smaller the colour jumps along edges must be than without the
    // solve: a value term pulls the field towards each scan's own colours.
    double smoothing = 4;
  };
  const std::vector<Case> cases{
      {{}, false, scene->meshLittle},
      {{"--double"}, false, scene->meshBig},
      {{"--primal"}, false, scene->meshAscii},
      {{"--primal", "--double", "--ascii"}, false, scene->meshLittle},
      {{"--monteCarlo", "5000"}, false, scene->meshLittle},
      {{"--primal", "--monteCarlo", "5000", "--vSamples"}, false, scene->meshLittle},
      {{"--vWeight", "0.01"}, false, scene->meshLittle, 2},
      {{}, true, scene->meshLittle},
      {{"--primal", "--double"}, true, scene->meshBig},
  };
  for (const Case& c : cases) {
    std::string where = c.in + (c.scanMeshes ? " scan meshes" : " range grids");
    for (const auto& o : c.options) where += " " + o;
    const std::string out = scene->out("solved.ply");
    const auto result = run(c.in, out, c.options, c.scanMeshes);
    ASSERT_EQ(result.status, 0) << where << result.err;
    const fixture::PlyTable table = fixture::readPlyTable(out);
    const bool ascii = std::find(c.options.begin(), c.options.end(), "--ascii") != c.options.end();
    EXPECT_EQ(table.storage, ascii ? fixture::PlyStorage::Ascii : storageOf(c.in)) << where;
    EXPECT_LT(endtoend::largestCornerDistance(scene->mesh, table), 1e-5) << where;

    // Banner, the options given, the tree line and the three solver lines.
    const std::size_t given =
        5 + (c.scanMeshes ? 1 : 0) +
        std::count_if(c.options.begin(), c.options.end(), [](const std::string& o) { return o.rfind("--", 0) == 0; });
    ASSERT_EQ(table.comments.size(), 1 + given + 4) << where;
    const auto& comments = table.comments;
    EXPECT_EQ(comments[given + 1].rfind("#             Tree set in: ", 0), 0u) << where;
    EXPECT_EQ(comments[given + 2].rfind("Solver Time (vector set / matrix set / solve):\t", 0), 0u) << where;
    double bNorm = 0, rNorm = 0, ratio = -1;
    ASSERT_EQ(std::sscanf(comments[given + 3].c_str(), "Solver Error:\t%lf -> %lf = %lf", &bNorm, &rNorm, &ratio), 3)
        << comments[given + 3];
    EXPECT_GT(bNorm, 0) << where;
    EXPECT_LT(ratio, 0.1) << where;
    EXPECT_EQ(comments[given + 4].rfind("#     Solved system in: ", 0), 0u) << where;

    // A blend of the scans' brightness, without the jumps where scans meet.
    const endtoend::ColorReport colors = endtoend::compareColors(scene->scene, table, 6.0);
    EXPECT_GE(colors.withinGainRange, colors.seenVertices * 95 / 100) << where;
    EXPECT_LT(endtoend::meanEdgeJump(scene->scene, table), noSolverJump / c.smoothing) << where;
  }
}

// A run that no scan can colour would write a black mesh: it fails instead,
// on both roads, with a message and without an output file.
TEST_F(EndToEnd, NoUsableScanFailsAndWritesNothing) {
  const std::string emptyList = scene->out("empty.txt");
  testsupport::writeFile(emptyList, "\n");
  const std::string missingList = scene->out("only-missing.txt");
  testsupport::writeFile(missingList, scene->out("gone.ply") + "\n");
  // Every range grid with a transform that cannot place it.
  const std::string nanTransform = scene->out("nan.xf");
  testsupport::writeFile(nanTransform, "1 0 0 0\n0 nan 0 0\n0 0 1 0\n0 0 0 1\n");
  const std::string nanTransforms = scene->out("nan-xforms.txt");
  std::string names;
  for (std::size_t i = 0; i < scene->grids.scans.size(); ++i) names += nanTransform + "\n";
  testsupport::writeFile(nanTransforms, names);

  struct Case {
    std::vector<std::string> scanOptions;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"--scans", emptyList}, "No scan is listed in: " + emptyList + "; nothing is written\n"},
      {{"--scans", missingList}, "None of the 1 scans listed in " + missingList + " could be used; nothing is written\n"},
      {{"--scans", missingList, "--useKD"},
       "None of the 1 scans listed in " + missingList + " could be used; nothing is written\n"},
      {{"--scans", scene->grids.scanList, "--xForms", nanTransforms},
       "None of the " + std::to_string(scene->grids.scans.size()) + " scans listed in " + scene->grids.scanList + " could be used; nothing is written\n"},
  };
  const std::string out = scene->out("black.ply");
  for (const Case& c : cases)
    for (const bool noSolver : {false, true}) {
      std::vector<std::string> args{"--in", scene->meshLittle, "--out", out, "--depth", "4"};
      args.insert(args.end(), c.scanOptions.begin(), c.scanOptions.end());
      if (noSolver) args.push_back("--noSolver");
      std::remove(out.c_str());
      const auto result = runVelmora(args);
      const std::string where = c.scanOptions[1] + (noSolver ? " --noSolver" : "");
      EXPECT_EQ(result.status, 1) << where << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << where << result.err;
      EXPECT_EQ(result.err.find("Solver Error"), std::string::npos) << where;
      EXPECT_FALSE(testsupport::fileExists(out)) << where;
    }
}

// Under a limit on its address space the run either completes or ends with
// a message and status 1 at whichever allocation fails first; it never
// aborts, and a failed run leaves nothing in the output's folder.
TEST_F(EndToEnd, MemoryThatRunsOutEndsWithAMessageAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limits allow";
#endif
  std::string manyScans;
  for (int copy = 0; copy < 20; ++copy) manyScans += testsupport::readFile(scene->grids.scanList) + "\n";
  std::string manyXForms;
  for (int copy = 0; copy < 20; ++copy) manyXForms += testsupport::readFile(scene->grids.transformList) + "\n";
  const std::string scans = scene->out("many-scans.txt");
  const std::string xForms = scene->out("many-xforms.txt");
  testsupport::writeFile(scans, manyScans);
  testsupport::writeFile(xForms, manyXForms);

  // The smallest limit under which the program starts at all (its usage
  // text); below it the loader cannot map the program's libraries.
  unsigned long long start = 4;
  while (start < 256 && runVelmora({}, {start << 20, 0}).status != 1) ++start;
  ASSERT_LT(start, 256u);

  int failed = 0;
  for (unsigned long long mib = start; mib <= start + 32; mib += 2) {
    testsupport::TempDir folder;
    const std::string out = folder.file("limited.ply");
    const auto result = runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", scans, "--xForms", xForms,
                                    "--depth", "5"},
                                   {mib << 20, 0});
    ASSERT_EQ(result.signal, 0) << mib << " MiB: " << result.err;
    ASSERT_TRUE(result.status == 0 || result.status == 1) << mib << " MiB: " << result.status << result.err;
    if (result.status == 0) continue;
    ++failed;
    EXPECT_NE(result.err.find("allocat"), std::string::npos) << mib << " MiB: " << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << mib << " MiB";
  }
  EXPECT_GT(failed, 0);
}

// An output that would overwrite one of the run's inputs is refused before
// any work, whatever name it is given, and the input is left as it was.
TEST_F(EndToEnd, AnOutputThatIsAnInputIsRefused) {
  testsupport::TempDir dir;
  namespace fs = std::filesystem;
  const std::string mesh = dir.file("mesh.ply");
  fs::copy_file(scene->meshLittle, mesh);
  std::vector<std::string> scans, xForms;
  for (std::size_t i = 0; i < scene->grids.scans.size(); ++i) {
    scans.push_back(dir.file("grid" + std::to_string(i) + ".ply"));
    fs::copy_file(scene->grids.scans[i], scans.back());
    xForms.push_back(dir.file("xf" + std::to_string(i) + ".ply"));  // a transform whose name ends in .ply
    fs::copy_file(scene->grids.transforms[i], xForms.back());
  }
  const std::string scanList = dir.file("scans.ply");
  const std::string xFormList = dir.file("xforms.ply");
  std::string scanText, xFormText;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    scanText += scans[i] + "\n";
    xFormText += xForms[i] + "\n";
  }
  testsupport::writeFile(scanList, scanText);
  testsupport::writeFile(xFormList, xFormText);
  fs::create_directory(dir.file("elsewhere"));
  fs::create_hard_link(scans[1], dir.file("elsewhere/hard.ply"));
  fs::create_symlink(mesh, dir.file("elsewhere/link.ply"));

  struct Case {
    std::string out;       // --out as given
    std::string written;   // the file the output would be written to
    std::string kind;
    std::string input;
  };
  const std::vector<Case> cases{
      {dir.path() + "/./mesh", dir.path() + "/./mesh.ply", "input mesh", mesh},
      {dir.file("elsewhere/link.ply"), dir.file("elsewhere/link.ply"), "input mesh", mesh},
      {dir.file("elsewhere/hard.ply"), dir.file("elsewhere/hard.ply"), "scan", scans[1]},
      {dir.file("elsewhere/../xf2"), dir.file("elsewhere/../xf2.ply"), "transform", xForms[2]},
      {scanList, scanList, "scan list", scanList},
      {xFormList, xFormList, "transform list", xFormList},
  };
  for (const Case& c : cases) {
    const std::string before = testsupport::readFile(c.input);
    const auto result = runVelmora(
        {"--in", mesh, "--out", c.out, "--scans", scanList, "--xForms", xFormList, "--depth", "4", "--noSolver"});
    EXPECT_EQ(result.status, 1) << c.out;
    EXPECT_EQ(result.err, "The output mesh " + c.written + " would overwrite the " + c.kind + " " + c.input + "\n")
        << c.out;
    EXPECT_EQ(result.out, "") << c.out;
    EXPECT_EQ(testsupport::readFile(c.input), before) << c.out;
  }
}

// The output is written next to its final name and takes that name only when
// complete: a write that fails (here at the file-size limit, where the PLY
// library ends the run) leaves the earlier file as it was and nothing else;
// a successful one replaces it, keeping its permissions.
TEST_F(EndToEnd, AFailedWriteLeavesTheEarlierOutputAsItWas) {
  testsupport::TempDir dir;
  const std::string out = dir.file("out.ply");
  testsupport::writeFile(out, "earlier output\n");
  std::filesystem::permissions(out, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read);
  const auto onlyTheOutput = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    return names == std::vector<std::string>{"out.ply"};
  };
  for (const bool solve : {false, true}) {
    std::vector<std::string> options;
    if (!solve) options.push_back("--noSolver");
    const std::vector<std::string> args{"--in",           scene->meshLittle,          "--out",   out,
                                        "--scans",        scene->grids.scanList,      "--xForms", scene->grids.transformList,
                                        "--depth",        "4"};
    std::vector<std::string> all = args;
    all.insert(all.end(), options.begin(), options.end());
    const auto failed = runVelmora(all, {0, 4096});
    EXPECT_EQ(failed.signal, 0) << solve;
    EXPECT_EQ(failed.status, 1) << solve;
    EXPECT_NE(failed.err.find("PLY ERROR: fwrite() failed -- aborting."), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("In PLY file: " + out + " (File too large)\n"), std::string::npos) << failed.err;
    EXPECT_EQ(testsupport::readFile(out), "earlier output\n") << solve;
    EXPECT_TRUE(onlyTheOutput()) << solve;
  }
  const auto written = runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", scene->grids.scanList,
                                   "--xForms", scene->grids.transformList, "--depth", "4"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(onlyTheOutput());
  EXPECT_LT(endtoend::largestCornerDistance(scene->mesh, fixture::readPlyTable(out)), 1e-5);
  EXPECT_EQ(std::filesystem::status(out).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
}
