// Whole runs on damaged copies of the scene's files: a scan that cannot be
// used is named and left out while the run goes on with the others; the
// input mesh's, the lists' and the scan-mesh transforms' failures end the
// run with a failing status and no output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "app/EndToEndScene.h"

using testsupport::runVelmora;

namespace {

using Edit = std::function<void(std::string&)>;

// A copy of a file, changed by `edit`.
std::string damagedCopy(const std::string& from, const std::string& to, const Edit& edit) {
  // The edit works on a copy in memory, so the scene's own file, which the whole suite shares,
  // stays as it was. The new path is returned so that a call can initialise the name used in a
  // case.
  std::string contents = testsupport::readFile(from);
  edit(contents);
  testsupport::writeFile(to, contents);
  return to;
}

// The records end three bytes early.
void cutEnd(std::string& contents) { contents.resize(contents.size() - 3); }

// Replaces the first occurrence of `from`, which must lie in the header.
Edit inHeader(const std::string& from, const std::string& to) {
  // The strings are captured by value because the returned edit outlives the arguments it was made
  // from.
  return [from, to](std::string& contents) {
    const std::size_t at = contents.find(from);
    // Without this check a changed fixture header could leave the copy undamaged, or change bytes
    // among the binary records instead, and the case would then test something else.
    if (at == std::string::npos || at > contents.find("end_header")) throw std::logic_error(from + " not in header");
    contents.replace(at, from.size(), to);
  };
}

// A PLY file name that reads as an endless run of zero bytes.
std::string zeros(const std::string& path) {
  // symlink fails when the path already exists, so a link left by an earlier call goes first.
  std::remove(path.c_str());
  // The device delivers zero bytes without end and never a newline, so the first header line never
  // finishes. Only the reader's own limit on line length, 134217728 = 2^27 characters, ends the
  // read.
  if (symlink("/dev/zero", path.c_str()) != 0) throw std::runtime_error("symlink failed");
  return path;
}

// The scene is written once for the whole suite and shared by its tests. A test must therefore
// write its damaged copies under new names in the scene's folder and leave the scene's own files
// alone.
class DamagedInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = std::make_unique<endtoend::Scene>(); }
  static void TearDownTestSuite() { scene.reset(); }
  static std::unique_ptr<endtoend::Scene> scene;

  // A --noSolver run at depth 4 on the scan set with scan 0 and transform 0
  // replaced.
  static testsupport::RunResult runWithFirst(const fixture::ScanSet& set, const std::string& scan,
                                             const std::string& transform, bool scanMeshes,
                                             const std::string& out) {
    // The lists are copied so that the shared scan set keeps its entries. Scan i goes with
    // transform i, and replacing only entry 0 leaves the other scans for the run to go on with.
    std::vector<std::string> scans = set.scans, transforms = set.transforms;
    scans[0] = scan;
    transforms[0] = transform;
    // The two list names are the same for each call and are overwritten, so these runs must follow
    // one another and not overlap.
    const std::string scanList = scene->out("damaged-scans.txt"), transformList = scene->out("damaged-xforms.txt");
    fixture::writeList(scanList, scans);
    fixture::writeList(transformList, transforms);
    std::vector<std::string> args{"--in",     scene->meshLittle, "--out",   out,     "--scans", scanList,
                                  "--xForms", transformList,     "--depth", "4",     "--noSolver"};
    // The flag has to match the set: the scan set made of meshes needs it, the one made of range
    // grids must go without.
    if (scanMeshes) args.push_back("--useKD");
    // Removing an old output first means that a file found after the run was written by that run.
    // The tests depend on this both for outputs that must exist and for those that must not.
    std::remove(out.c_str());
    return runVelmora(args);
  }
};

std::unique_ptr<endtoend::Scene> DamagedInput::scene;

}  // namespace

TEST_F(DamagedInput, AScanThatCannotBeUsedIsNamedAndLeftOut) {
  const fixture::ScanSet& grids = scene->grids;
  const fixture::ScanSet& meshes = scene->scanMeshes;
  // Each case below damages either the scan or its transform and pairs it with the sound other
  // half, so the expected message can have only one cause.
  const std::string grid = grids.scans[0], gridTransform = grids.transforms[0];
  const std::string mesh = meshes.scans[0], meshTransform = meshes.transforms[0];
  const std::string nan = scene->out("nan.xf"), huge = scene->out("huge.xf"), singular = scene->out("singular.xf");
  testsupport::writeFile(nan, "1 0 0 0\n0 1 0 nan\n0 0 1 0\n0 0 0 1\n");
  // The translation of 2e9 is finite but above the limit of 1e9 that the expected message names.
  testsupport::writeFile(huge, "1 0 0 2e9\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
  // The third row of the 3 x 3 part is the sum of the first two, so its determinant is 0 although
  // the entries are harmless by themselves.
  testsupport::writeFile(singular, "1 0 0 0\n0 1 0 0\n1 1 0 0\n0 0 0 1\n");

  const std::string truncated = damagedCopy(grid, scene->out("truncated.ply"), cutEnd);
  // The line "element vertex N" becomes "element vertex -3 comment N": the reader meets -3 where
  // the count belongs, and the old count is left as a trailing word of the same line.
  const std::string negative =
      damagedCopy(grid, scene->out("negative.ply"), inHeader("element vertex ", "element vertex -3 comment "));
  // Only the property's name changes. Its type and place stay, so the records still have the right
  // size and the missing colour is the sole error.
  const std::string noRed = damagedCopy(grid, scene->out("no-red.ply"), inHeader("uchar red", "uchar rouge"));
  const std::string noBlue = damagedCopy(grid, scene->out("no-blue.ply"), inHeader("uchar blue", "uchar bleu"));
  const std::string endless = zeros(scene->out("zeros.ply"));
  const std::string truncatedMesh = damagedCopy(mesh, scene->out("truncated-mesh.ply"), cutEnd);
  const std::string noGreenMesh =
      damagedCopy(mesh, scene->out("no-green-mesh.ply"), inHeader("uchar green", "uchar vert"));
  // Dropping "list" and the count type turns the face indices into a single uchar property of the
  // same name. The property is thus found, but has the wrong kind.
  const std::string badFormatMesh = damagedCopy(mesh, scene->out("bad-list-mesh.ply"),
                                                inHeader("property list uchar int", "property uchar"));

  // Each expected message ends with one of these lines, after the line or lines that give the
  // reason.
  const std::string leftOutGrid = "Failed to read range grid %s: the scan is left out\n";
  const std::string leftOutMesh = "Failed to read scan mesh %s: the scan is left out\n";
  struct Case {
    std::string scan, transform;
    bool scanMeshes;
    std::string message;  // "%s" stands for the scan's name
  };
  // The cases cover both readers, range grids first and scan meshes after them. Bad transforms
  // appear only with grids, because on the scan-mesh path they end the run, which a test further
  // down checks.
  const Case cases[] = {
      {truncated, gridTransform, false, "PLY ERROR: fread() failed -- aborting.\nIn PLY file: %s\n" + leftOutGrid},
      {negative, gridTransform, false,
       "ply_parse_header: element 'vertex' has a negative record count (-3)\nIn PLY file: %s\n" + leftOutGrid},
      {endless, gridTransform, false,
       "ply_split_line: line longer than 134217728 characters\nIn PLY file: %s\n" + leftOutGrid},
      {noRed, gridTransform, false, "Failed to find the vertex colour \"red\" (or \"diffuse_red\") in: %s\n" + leftOutGrid},
      {noBlue, gridTransform, false,
       "Failed to find the vertex colour \"blue\" (or \"diffuse_blue\") in: %s\n" + leftOutGrid},
      {grid, nan, false, "Transform in " + nan + " is not usable: an entry is not a finite number\n" + leftOutGrid},
      {grid, huge, false, "Transform in " + huge + " is not usable: an entry is larger than 1e9 in magnitude\n" + leftOutGrid},
      {grid, singular, false, "Transform in " + singular + " is not usable: its 3 x 3 part is singular\n" + leftOutGrid},
      {truncatedMesh, meshTransform, true, "PLY ERROR: fread() failed -- aborting.\nIn PLY file: %s\n" + leftOutMesh},
      {noGreenMesh, meshTransform, true,
       "Failed to find the vertex colour \"green\" (or \"diffuse_green\") in: %s\n" + leftOutMesh},
      {badFormatMesh, meshTransform, true,
       "ply_request_property: property 'vertex_indices' of element 'face' is not a list in the file\n"
       "In PLY file: %s\n" + leftOutMesh},
      {endless, meshTransform, true,
       "ply_split_line: line longer than 134217728 characters\nIn PLY file: %s\n" + leftOutMesh},
  };
  const std::string out = scene->out("left-out.ply");
  for (const Case& c : cases) {
    std::string message = c.message;
    // Replaces each "%s", as the PLY messages name the scan twice, once in the reason and once in
    // the line saying it is left out. The loop ends only because the scan's path contains no "%s"
    // itself.
    for (std::size_t at; (at = message.find("%s")) != std::string::npos;) message.replace(at, 2, c.scan);
    const auto result = runWithFirst(c.scanMeshes ? meshes : grids, c.scan, c.transform, c.scanMeshes, out);
    EXPECT_EQ(result.status, 0) << message << result.err;
    // The whole error stream is compared, so a further warning, or a message about one of the
    // sound scans, also fails the case.
    EXPECT_EQ(result.err, message);
    EXPECT_TRUE(testsupport::fileExists(out)) << message;
  }
}

TEST_F(DamagedInput, TheInputMeshsPlyErrorsStayFatal) {
  const std::string truncated = damagedCopy(scene->meshLittle, scene->out("mesh-truncated.ply"), cutEnd);
  // This case edits the ASCII mesh while the truncated one cuts the little-endian binary mesh, so
  // both storages meet an error.
  const std::string negative = damagedCopy(scene->meshAscii, scene->out("mesh-negative.ply"),
                                           inHeader("element face ", "element face -1 comment "));
  const std::string endless = zeros(scene->out("mesh-zeros.ply"));
  // The statuses differ by kind of error: the failed read of the records ends with 1, the two
  // header errors with 255, which is how an exit code of -1 appears in the eight bits a process
  // hands back.
  const struct {
    std::string mesh;
    int status;
    std::string message;
  } cases[] = {
      {truncated, 1, "PLY ERROR: fread() failed -- aborting.\nIn PLY file: " + truncated + "\n"},
      {negative, 255, "ply_parse_header: element 'face' has a negative record count (-1)\nIn PLY file: " + negative + "\n"},
      {endless, 255, "ply_split_line: line longer than 134217728 characters\nIn PLY file: " + endless + "\n"},
  };
  const std::string out = scene->out("never.ply");
  for (const auto& c : cases) {
    // The cases share one output name, so it is cleared before each run for the check that nothing
    // was written.
    std::remove(out.c_str());
    const auto result = runVelmora({"--in", c.mesh, "--out", out, "--scans", scene->grids.scanList, "--noSolver"});
    EXPECT_EQ(result.status, c.status) << c.mesh;
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(testsupport::fileExists(out)) << c.mesh;
  }
}

TEST_F(DamagedInput, AListThatOpensButCannotBeReadIsAFailure) {
  // A folder can be opened for reading like a file, but reading from it fails. That separates this
  // error from a list that does not exist.
  const std::string folder = scene->dir.path();
  const std::string out = scene->out("never.ply");
  // The second case gives a sound scan list, so the run gets past it and the failure must come
  // from the transform list.
  const struct {
    std::vector<std::string> lists;
    std::string message;
  } cases[] = {
      {{"--scans", folder}, "Failed to read grid names from: " + folder + "\n"},
      {{"--scans", scene->grids.scanList, "--xForms", folder}, "Failed to read xForm names from: " + folder + "\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--in", scene->meshLittle, "--out", out, "--noSolver"};
    args.insert(args.end(), c.lists.begin(), c.lists.end());
    std::remove(out.c_str());
    const auto result = runVelmora(args);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(testsupport::fileExists(out));
  }
}

// On the scan-mesh path a transform that cannot place its scan stops the run,
// as a short transform file does.
TEST_F(DamagedInput, AScanMeshTransformThatCannotPlaceItsScanStopsTheRun) {
  // An infinite entry is reported with the same words as a NaN one.
  const std::string nan = scene->out("inf.xf");
  testsupport::writeFile(nan, "1 0 0 0\n0 1 0 0\n0 0 inf 0\n0 0 0 1\n");
  const std::string out = scene->out("never.ply");
  // Scan 0 itself is sound here, so the transform alone is at fault. In contrast to the grid path,
  // no line about a scan being left out may follow the message.
  const auto result = runWithFirst(scene->scanMeshes, scene->scanMeshes.scans[0], nan, true, out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Transform in " + nan + " is not usable: an entry is not a finite number\n");
  EXPECT_FALSE(testsupport::fileExists(out));
}

// One vertex position that is not a number leaves the projection fit of its
// grid intact: the scan still colours what it sees.
TEST_F(DamagedInput, ANonFiniteVertexDoesNotLoseItsScan) {
  const std::string grid = scene->grids.scans[0];
  const std::string poisoned = damagedCopy(grid, scene->out("nan-vertex.ply"), [](std::string& contents) {
    // The first vertex's x, the first float after the header.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::size_t body = contents.find("end_header\n") + std::strlen("end_header\n");
    std::memcpy(&contents[body], &nan, sizeof nan);
  });
  const std::string transformList = scene->out("one-xform.txt"), scanList = scene->out("one-scan.txt");
  fixture::writeList(transformList, {scene->grids.transforms[0]});
  const auto run = [&](const std::string& scan, const std::string& out) {
    fixture::writeList(scanList, {scan});
    return runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", scanList, "--xForms", transformList,
                       "--depth", "4", "--noSolver"});
  };
  const std::string soundOut = scene->out("sound-one.ply"), poisonedOut = scene->out("poisoned-one.ply");
  const auto soundResult = run(grid, soundOut);
  ASSERT_EQ(soundResult.status, 0);
  const auto result = run(poisoned, poisonedOut);
  ASSERT_EQ(result.status, 0) << result.err;
  // Nothing about the scan; only what the sound scan's run says too: one
  // scan sees less than half of the surface.
  EXPECT_EQ(result.err.find(poisoned), std::string::npos) << result.err;
  EXPECT_EQ(result.err.rfind("Warning: no scan sees ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_EQ(soundResult.err.rfind("Warning: no scan sees ", 0), 0u) << soundResult.err;

  // Colours as from the sound scan (up to rounding, the fit having one cell
  // fewer), except round the poisoned vertex, which is never sampled.
  const fixture::PlyTable sound = fixture::readPlyTable(soundOut), damaged = fixture::readPlyTable(poisonedOut);
  const auto& a = sound.element("vertex");
  const auto& b = damaged.element("vertex");
  ASSERT_EQ(a.count, b.count);
  int coloured = 0, alike = 0;
  for (long long k = 0; k < a.count; ++k) {
    bool anyColour = false, close = true;
    for (const char* channel : {"red", "green", "blue"}) {
      anyColour = anyColour || a.value(k, channel) != 0;
      close = close && std::abs(a.value(k, channel) - b.value(k, channel)) <= 1;
    }
    coloured += anyColour;
    alike += anyColour && close;
  }
  EXPECT_GT(coloured, static_cast<int>(a.count / 10));
  EXPECT_GE(alike, coloured * 98 / 100);
}

TEST_F(DamagedInput, WeightsThatWouldOverflowTheSystemAreRefusedBeforeAnyWork) {
  // Weights that are finite on the command line but overflowed the system
  // (the value weight times 4^depth, or a gradient weight beside a value
  // weight) and ended in a solution that was not finite after the whole run.
  // They lie outside the weights' ranges and are refused at set-up; the check
  // of the solution itself is tested with the solve stage.
  struct Case {
    std::vector<std::string> weights;
    std::string refused;  // the start of the message
  };
  const Case cases[] = {{{"--vWeight", "1e38"}, "Unsupported --vWeight 1e+38: "},
                        {{"--vWeight", "1e38", "--double", "--primal"}, "Unsupported --vWeight 1e+38: "},
                        {{"--vWeight", "1", "--gWeight", "1e38"}, "Unsupported --gWeight 1e+38: "}};
  const std::string out = scene->out("not-finite.ply");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weights[1]);
    testsupport::writeFile(out, "an earlier file\n");
    std::vector<std::string> args{"--in",     scene->meshLittle,        "--out",   out, "--scans", scene->grids.scanList,
                                  "--xForms", scene->grids.transformList, "--depth", "4", "--verbose"};
    args.insert(args.end(), c.weights.begin(), c.weights.end());
    const auto result = runVelmora(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(c.refused, 0), 0u) << result.err;
    EXPECT_EQ(result.out.find("Tree set in"), std::string::npos) << result.out;
    EXPECT_TRUE(testsupport::readFile(out) == "an earlier file\n") << "the earlier file was replaced";
  }
}
