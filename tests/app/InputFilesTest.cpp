// Whole runs on small hand-written files: the files and settings of other
// tools and platforms that a run refuses or reads, and what it says then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/EndToEndScene.h"
#include "support/PlyFixtureReader.h"
#include "support/PlyFixtureWriter.h"
#include "support/TestSupport.h"

using testsupport::runVelmora;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// One ASCII triangle as the input mesh and a list of one scan that need not
// exist: enough for a run to get past its set-up and read the mesh.
struct OneTriangle {
  TempDir dir;
  std::string mesh = dir.file("mesh.ply");
  std::string scans = dir.file("scans.txt");
  std::string out = dir.file("out.ply");
  OneTriangle() {
    writeFile(mesh,
              "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
              "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    writeFile(scans, dir.file("scan.ply") + "\n");
  }
  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> all{"--in", mesh, "--out", out, "--scans", scans};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

}  // namespace

// Sixteen passes would make 4^16 triangles of the one: refused at once,
// before the first pass would have begun to fill the memory.
TEST(InputFiles, SubdivisionsThatCannotFitAreRefusedBeforeTheFirstPass) {
  OneTriangle t;
  const auto run = runVelmora(t.args({"--subdivide", "16"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Cannot subdivide the mesh 16 times: pass 16 would make 4294967296 triangles, more than 2147483647\n");
  EXPECT_FALSE(testsupport::fileExists(t.out));
}

namespace {

class InputFilesOfTheScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = std::make_unique<endtoend::Scene>(); }
  static void TearDownTestSuite() { scene.reset(); }
  static std::unique_ptr<endtoend::Scene> scene;

  static testsupport::RunResult run(const std::string& scanList, const std::string& transformList,
                                    const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--in", scene->meshLittle, "--out",   out,  "--scans", scanList,
                                  "--xForms", transformList, "--depth", "4", "--noSolver"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runVelmora(args);
  }
};

std::unique_ptr<endtoend::Scene> InputFilesOfTheScene::scene;

const std::string byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// Lists and transform files written with a byte-order mark (and Windows line
// ends) give the run of the plain files, byte for byte.
TEST_F(InputFilesOfTheScene, ByteOrderMarksInListsAndTransformFilesAreSkipped) {
  const fixture::ScanSet& grids = scene->grids;
  std::string scanList = byteOrderMark, transformList = byteOrderMark;
  for (std::size_t i = 0; i < grids.scans.size(); ++i) {
    scanList += grids.scans[i] + "\r\n";
    const std::string transform = scene->out("bom-" + std::to_string(i) + ".xf");
    testsupport::writeFile(transform, byteOrderMark + testsupport::readFile(grids.transforms[i]));
    transformList += transform + "\r\n";
  }
  writeFile(scene->out("bom-scans.txt"), scanList);
  writeFile(scene->out("bom-xforms.txt"), transformList);
  const auto plain = run(grids.scanList, grids.transformList, scene->out("plain.ply"));
  const auto marked = run(scene->out("bom-scans.txt"), scene->out("bom-xforms.txt"), scene->out("marked.ply"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.err, plain.err);
  const std::string a = testsupport::readFile(scene->out("plain.ply"));
  const std::string b = testsupport::readFile(scene->out("marked.ply"));
  const auto body = [](const std::string& mesh) { return mesh.substr(mesh.find("end_header\n")); };
  EXPECT_TRUE(body(a) == body(b)) << "the colours differ";
}

// A scan or a mesh given where a list belongs is refused in one line, not
// one "Failed to open range grid" line per line of the binary file.
TEST_F(InputFilesOfTheScene, APlyFileGivenAsAListIsRefusedInOneLine) {
  const fixture::ScanSet& grids = scene->grids;
  const std::string out = scene->out("ply-list.ply");
  const auto scans = run(grids.scans[0], grids.transformList, out);
  EXPECT_EQ(scans.status, 1);
  EXPECT_EQ(scans.err, "The --scans list " + grids.scans[0] + " is a PLY file, not a list of scan names\n");
  const auto transforms = run(grids.scanList, scene->meshAscii, out);
  EXPECT_EQ(transforms.status, 1);
  EXPECT_EQ(transforms.err,
            "The --xForms list " + scene->meshAscii + " is a PLY file, not a list of transform file names\n");
  EXPECT_FALSE(testsupport::fileExists(out));
}

// A transform file that cannot be opened, or holds fewer than sixteen
// numbers, is named with its entry of the list before any work; on the
// scan-mesh path a missing one still stands for no transformation.
TEST_F(InputFilesOfTheScene, AMissingOrShortTransformFileIsNamedWithItsEntry) {
  const fixture::ScanSet& grids = scene->grids;
  const std::string out = scene->out("bad-transform.ply");
  const std::string shortFile = scene->out("short.xf");
  // "1,5" reads as 1, and the comma stops the numbers.
  writeFile(shortFile, "1 0 0 0\n0 1 0 0\n0 0 1,5 0\n0 0 0 1\n");
  struct Case {
    std::string replacement;
    std::string err;
  };
  const std::string list = scene->out("bad-xforms.txt");
  const Case cases[] = {
      {scene->out("missing.xf"), "Failed to open transform file " + scene->out("missing.xf") +
                                     " (entry 2 of the transform list " + list + "): No such file or directory\n"},
      {shortFile, "Failed to read transform file " + shortFile + " (entry 2 of the transform list " + list +
                      "): it holds 11 of the 16 numbers of a 4 x 4 matrix; matrix coordinate (3, 2) is missing or "
                      "not a number\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> transforms = grids.transforms;
    transforms[1] = c.replacement;
    fixture::writeList(list, transforms);
    const auto result = run(grids.scanList, list, out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(testsupport::fileExists(out));
  }
  std::vector<std::string> transforms = scene->scanMeshes.transforms;
  transforms[1] = scene->out("missing.xf");
  fixture::writeList(list, transforms);
  const auto scanMeshes = run(scene->scanMeshes.scanList, list, out, {"--useKD"});
  EXPECT_EQ(scanMeshes.status, 0) << scanMeshes.err;
  // The scan left in its own frame then lies off the mesh.
  EXPECT_EQ(scanMeshes.err, "Failed to read xForm from " + scene->out("missing.xf") + "\nScan " +
                                scene->scanMeshes.scans[1] + " sees no part of the mesh: check its transform " +
                                scene->out("missing.xf") + "\n");
}

// A number written with a decimal comma (or any characters after it) was read
// as its start without a word: the input mesh is refused, naming the file and
// the record; a scan so written is left out by name.
TEST_F(InputFilesOfTheScene, NumbersWithCharactersLeftOverAreRefusedByFileAndRecord) {
  const std::string mesh = scene->out("comma.ply");
  writeFile(mesh,
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 17,2108707 0\n"
            "3 0 1 2\n");
  const std::string out = scene->out("comma-out.ply");
  const auto result = runVelmora({"--in", mesh, "--out", out, "--scans", scene->grids.scanList, "--noSolver"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err,
            "ply_get_element: \"17,2108707\" in record 2 of element 'vertex' (property 'y') is not a number\n"
            "In PLY file: " + mesh + "\n");
  EXPECT_FALSE(testsupport::fileExists(out));

  const std::string scan = scene->out("comma-scan.ply");
  writeFile(scan,
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0 1 2 3\n1 0 0 1 2 3\n"
            "0 1 0 1 2 3,5\n3 0 1 2\n");
  const std::string list = scene->out("comma-scans.txt");
  writeFile(list, scene->scanMeshes.scans[0] + "\n" + scan + "\n");
  const std::string transforms = scene->out("comma-xforms.txt");
  writeFile(transforms, scene->scanMeshes.transforms[0] + "\n" + scene->scanMeshes.transforms[1] + "\n");
  const auto scans = runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", list, "--xForms", transforms,
                                 "--useKD", "--noSolver", "--depth", "4"});
  EXPECT_EQ(scans.status, 0) << scans.err;
  EXPECT_EQ(scans.err, "ply_get_element: \"3,5\" in record 2 of element 'vertex' (property 'blue') is not a decimal "
                       "integer\nIn PLY file: " + scan + "\nFailed to read scan mesh " + scan +
                       ": the scan is left out\n");
}

// A mesh that cannot be opened, or whose header is malformed, is refused with
// the reason.
TEST(InputFiles, AMeshThatIsNoPlyFileIsRefusedWithTheReason) {
  OneTriangle t;
  const std::string vertex = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  struct Case {
    std::string contents;
    std::string reason;
  };
  const Case cases[] = {
      {"", "the file is empty"},
      {"solid mesh\nfacet normal 0 0 1\n", "its first line is not \"ply\""},
      {"ply\nformat ascii\n" + vertex + "end_header\n", "its \"format\" line does not have three words"},
      {"ply\nformat text 1.0\n" + vertex + "end_header\n",
       "its \"format\" line names no storage format of ascii, binary_big_endian and binary_little_endian"},
      {"ply\n" + vertex + "end_header\n", "its header has no \"format\" line"},
      {"ply\nformat ascii 1.0\nelement vertex\nend_header\n", "an \"element\" line has fewer than three words"},
      {"ply\nformat ascii 1.0\nproperty float x\nend_header\n", "a \"property\" line comes before any \"element\" line"},
      {"ply\nformat ascii 1.0\nelement vertex 1\nproperty list uchar int\nend_header\n",
       "a \"property\" line has too few words"},
  };
  for (const Case& c : cases) {
    writeFile(t.mesh, c.contents);
    const auto run = runVelmora(t.args());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Failed to read the input mesh: " + t.mesh + ": " + c.reason + "\n");
  }
  const auto missing = runVelmora({"--in", t.dir.file("none.ply"), "--out", t.out, "--scans", t.scans});
  EXPECT_EQ(missing.err, "Failed to read the input mesh: " + t.dir.file("none.ply") + ": No such file or directory\n");
}

namespace {

// A georeferenced grid of 20 x 20 vertices 4.37 units apart near
// (3.5e6, 5.6e6, 1e7) (six digits there step by 10), in the given storage
// and position type, with a
// coloured scan mesh of its corner triangle and the lists for a --useKD run.
struct GeoreferencedMesh {
  TempDir dir;
  std::string mesh = dir.file("geo.ply");
  std::string scans = dir.file("scans.txt");
  std::vector<double> x, y, z;
  static constexpr int side = 20;

  GeoreferencedMesh(fixture::PlyStorage storage, fixture::PlyType type) {
    fixture::PlyFixtureWriter ply(storage);
    ply.element("vertex", side * side);
    for (const char* axis : {"x", "y", "z"}) ply.property(type, axis);
    ply.element("face", 2 * (side - 1) * (side - 1));
    ply.listProperty(fixture::PlyType::UChar, fixture::PlyType::Int, "vertex_indices");
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        x.push_back(3512345.678901 + 4.37 * c);
        y.push_back(5612345.123456 + 4.37 * r);
        z.push_back(10000000.5 + 3.01 * (r + c));
        if (type == fixture::PlyType::Float) {
          x.back() = static_cast<float>(x.back());
          y.back() = static_cast<float>(y.back());
          z.back() = static_cast<float>(z.back());
        }
        ply.value(x.back());
        ply.value(y.back());
        ply.value(z.back());
      }
    for (int r = 0; r + 1 < side; ++r)
      for (int c = 0; c + 1 < side; ++c) {
        const int v = r * side + c;
        ply.list(std::vector<int>{v, v + 1, v + side + 1});
        ply.list(std::vector<int>{v, v + side + 1, v + side});
      }
    ply.save(mesh);
    const std::string scan = dir.file("scan.ply");
    writeFile(scan, "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
                    "property double z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                    "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                    "3512345 5612345 10000000 200 100 50\n3512355 5612345 10000000 200 100 50\n"
                    "3512345 5612355 10000000 200 100 50\n3 0 1 2\n");
    writeFile(scans, scan + "\n");
  }
  std::vector<std::string> args(const std::string& out, std::vector<std::string> more) const {
    std::vector<std::string> all{"--in", mesh, "--out", out, "--scans", scans, "--useKD", "--noSolver", "--depth", "4"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

}  // namespace

// Positions keep their digits: double input is written as double (binary) or
// with the digits of its doubles (ASCII), the input's values exactly; float
// input's positions are written with the digits that give the floats back.
TEST(InputFiles, OutputPositionsKeepTheirDigits) {
  using fixture::PlyStorage;
  using fixture::PlyType;
  struct Case {
    PlyStorage storage;
    PlyType type;
    std::vector<std::string> extra;
    PlyStorage outputStorage;
    const char* outputType;
    bool exact;  // the output positions are the input's own
  };
  const Case cases[] = {
      {PlyStorage::BinaryLittleEndian, PlyType::Double, {}, PlyStorage::BinaryLittleEndian, "double", true},
      {PlyStorage::BinaryBigEndian, PlyType::Double, {"--subdivide", "1"}, PlyStorage::BinaryBigEndian, "double", true},
      {PlyStorage::Ascii, PlyType::Double, {}, PlyStorage::Ascii, "double", true},
      {PlyStorage::BinaryLittleEndian, PlyType::Double, {"--ascii"}, PlyStorage::Ascii, "double", true},
      {PlyStorage::BinaryLittleEndian, PlyType::Float, {"--ascii"}, PlyStorage::Ascii, "float", false},
  };
  for (const Case& c : cases) {
    GeoreferencedMesh geo(c.storage, c.type);
    const std::string out = geo.dir.file("out.ply");
    const auto run = runVelmora(geo.args(out, c.extra));
    ASSERT_EQ(run.status, 0) << run.err;
    const fixture::PlyTable table = fixture::readPlyTable(out);
    EXPECT_EQ(table.storage, c.outputStorage);
    const fixture::PlyTable::Element& vertices = table.element("vertex");
    EXPECT_EQ(vertices.property("x").typeText, c.outputType);
    const bool subdivided = !c.extra.empty() && c.extra[0] == "--subdivide";
    ASSERT_EQ(vertices.count, subdivided ? 400 + 3 * 19 * 19 + 2 * 19 : 400);
    // The vertices come in the order the faces first use them; compare as sets.
    std::vector<std::vector<double>> in, written;
    for (std::size_t k = 0; k < geo.x.size(); ++k) in.push_back({geo.x[k], geo.y[k], geo.z[k]});
    for (long long k = 0; k < vertices.count; ++k)
      written.push_back({vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")});
    std::sort(in.begin(), in.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(std::unique(written.begin(), written.end()) - written.begin(), vertices.count)
        << "positions fell onto one another";
    if (c.exact) {
      EXPECT_TRUE(std::includes(written.begin(), written.end(), in.begin(), in.end()))
          << "an input position was not written exactly";
    } else {
      // The float mapped back from the unit cube: within a few float steps (1 unit at 1e7).
      double largest = 0;
      for (std::size_t k = 0; k < in.size(); ++k)
        for (int a = 0; a < 3; ++a) largest = std::max(largest, std::abs(written[k][a] - in[k][a]));
      EXPECT_LE(largest, 2.0);
    }
  }
}
