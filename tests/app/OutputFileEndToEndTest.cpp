// Whole runs of the program about its output file: names it refuses before
// any work, the file a name leads to (links, long names, case of the suffix,
// devices), outputs that a rename cannot replace, and the names of the
// input files it opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/EndToEndScene.h"
#include "support/MountNamespace.h"

using testsupport::readFile;
using testsupport::runVelmora;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

class OutputFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = std::make_unique<endtoend::Scene>(); }
  static void TearDownTestSuite() { scene.reset(); }
  static std::unique_ptr<endtoend::Scene> scene;

  // A run without the solve on the range grids, writing `out`.
  static testsupport::RunResult run(const std::string& out, const std::function<bool()>& inChild = {}) {
    return runVelmora({"--in", scene->meshLittle, "--out", out, "--scans", scene->grids.scanList, "--xForms",
                       scene->grids.transformList, "--depth", "4", "--noSolver"},
                      {}, inChild);
  }

  // True when `path` holds the coloured scene mesh.
  static bool holdsTheMesh(const std::string& path) {
    try {
      return endtoend::largestCornerDistance(scene->mesh, fixture::readPlyTable(path)) < 1e-5;
    } catch (const std::exception&) {
      return false;
    }
  }
};

std::unique_ptr<endtoend::Scene> OutputFile::scene;

// Every entry under `folder` (recursively, relative names), sorted.
std::vector<std::string> entriesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(entry.path().string().substr(folder.size() + 1));
  std::sort(names.begin(), names.end());
  return names;
}

// Temporary files of an output named `base` left in the system's temporary folder.
std::vector<std::string> leftoversInTmp(const std::string& base) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/tmp"))
    if (entry.path().filename().string().rfind("." + base, 0) == 0) names.push_back(entry.path());
  return names;
}

}  // namespace

// Names that cannot be written are refused before any file is read (the
// mesh and the scan list named here do not exist), with the reason, and the
// check leaves nothing behind.
TEST_F(OutputFile, NamesThatCannotBeWrittenAreRefusedBeforeAnyFileIsRead) {
  TempDir dir;
  fs::create_directory(dir.file("folder.ply"));
  writeFile(dir.file("afile"), "");
  fs::create_symlink("loop2.ply", dir.file("loop1.ply"));
  fs::create_symlink("loop1.ply", dir.file("loop2.ply"));
  const std::string tooLong(252, 'n');  // 256 bytes once ".ply" is appended
  struct Case {
    std::string in;
    std::string out;
    std::string message;
  };
  const std::string missingMesh = dir.file("missing-mesh.ply");
  const std::vector<Case> cases{
      {missingMesh, dir.file("none/out"),
       "Cannot create the output mesh " + dir.file("none/out.ply") + ": the folder " + dir.file("none") +
           " does not exist or is not writable (No such file or directory)\n"},
      {missingMesh, dir.file("folder"), "Cannot create the output mesh " + dir.file("folder.ply") + ": it is a folder\n"},
      {missingMesh, dir.file("loop1.ply"),
       "Cannot create the output mesh " + dir.file("loop1.ply") + ": Too many levels of symbolic links\n"},
      {missingMesh, dir.file("afile/out.ply"),
       "Cannot create the output mesh " + dir.file("afile/out.ply") + ": Not a directory\n"},
      {missingMesh, dir.file(tooLong),
       "Cannot create the output mesh " + dir.file(tooLong + ".ply") + ": File name too long\n"},
      {missingMesh, "", "Unsupported --out \"\": a file name must not be empty\n"},
      {missingMesh, dir.path() + "/", "Unsupported --out \"" + dir.path() + "/\": a file name must not be empty\n"},
      {"", dir.file("out.ply"), "Unsupported --in \"\": a file name must not be empty\n"},
      {dir.path() + "/", dir.file("out.ply"),
       "Unsupported --in \"" + dir.path() + "/\": a file name must not be empty\n"},
  };
  const std::vector<std::string> before = entriesUnder(dir.path());
  for (const Case& c : cases) {
    const auto result = runVelmora({"--in", c.in, "--out", c.out, "--scans", dir.file("missing-list.txt")});
    EXPECT_EQ(result.status, 1) << c.out;
    EXPECT_EQ(result.err, c.message) << c.out;
    EXPECT_EQ(result.out, "") << c.out;
    EXPECT_EQ(entriesUnder(dir.path()), before) << c.out;
  }
}

// A folder that takes no new files refuses a new output, and a file that
// cannot be written is refused (permissions when not the superuser, whom
// they do not bind; else a folder mounted read-only).
TEST_F(OutputFile, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyFileIsRead) {
  TempDir dir;
  fs::create_directory(dir.file("locked"));
  writeFile(dir.file("locked/kept.ply"), "kept\n");
  std::function<bool()> inChild;
  std::string reason = "Permission denied";
  if (geteuid() == 0) {
    if (!testsupport::mountNamespacesAvailable())
      GTEST_SKIP() << "the superuser needs a mount namespace for a folder it cannot write";
    inChild = [&] {
      return testsupport::enterPrivateMountNamespace() && testsupport::bindMount(dir.file("locked"), dir.file("locked"), true);
    };
    reason = "Read-only file system";
  } else {
    fs::permissions(dir.file("locked/kept.ply"), fs::perms::owner_read);
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("locked/new.ply"), "Cannot create the output mesh " + dir.file("locked/new.ply") + ": the folder " +
                                       dir.file("locked") + " does not exist or is not writable (" + reason + ")\n"},
      {dir.file("locked/kept"), "Cannot create the output mesh " + dir.file("locked/kept.ply") +
                                    ": the file is not writable (" + reason + ")\n"},
  };
  for (const auto& [out, message] : cases) {
    const auto result = runVelmora({"--in", dir.file("missing.ply"), "--out", out, "--scans", dir.file("none.txt")},
                                   {}, inChild);
    EXPECT_EQ(result.status, 1) << out;
    EXPECT_EQ(result.err, message) << out;
  }
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(readFile(dir.file("locked/kept.ply")), "kept\n");
  EXPECT_EQ(entriesUnder(dir.path()), (std::vector<std::string>{"locked", "locked/kept.ply"}));
}

// The file a name leads to is written, whatever the length of its name, its
// links or the case of its suffix, and nothing else is left in its folder.
TEST_F(OutputFile, TheFileTheNameLeadsToIsWritten) {
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> prepare;
    std::string out;                  // --out, in the case's folder
    std::string written;              // the file that holds the mesh afterwards
    std::vector<std::string> entries; // everything in the folder afterwards
  };
  const auto nameOf = [](std::size_t bytes) { return std::string(bytes - 4, 'n') + ".ply"; };
  std::string wide;  // 125 two-byte characters and ".ply": 254 bytes
  for (int i = 0; i < 125; ++i) wide += "\xC3\xA9";
  const auto link = [](const std::string& target, const std::string& name) {
    return [=](const TempDir& d) { fs::create_symlink(target, d.file(name)); };
  };
  const auto nothing = [](const TempDir&) {};
  const std::vector<Case> cases{
      {"248-byte name", nothing, nameOf(248), nameOf(248), {nameOf(248)}},
      {"251-byte name", nothing, nameOf(251), nameOf(251), {nameOf(251)}},
      {"255-byte name", nothing, nameOf(255), nameOf(255), {nameOf(255)}},
      {"251 bytes completed to 255", nothing, std::string(251, 'n'), std::string(251, 'n') + ".ply",
       {std::string(251, 'n') + ".ply"}},
      {"254-byte UTF-8 name", nothing, wide + ".ply", wide + ".ply", {wide + ".ply"}},
      {"dangling link",
       [](const TempDir& d) {
         fs::create_directory(d.file("real"));
         fs::create_symlink("real/missing.ply", d.file("out.ply"));
       },
       "out.ply", "real/missing.ply", {"out.ply", "real", "real/missing.ply"}},
      {"chain of links, the last dangling",
       [](const TempDir& d) {
         fs::create_directory(d.file("real"));
         fs::create_symlink("b.ply", d.file("a.ply"));
         fs::create_symlink(d.file("real/c.ply"), d.file("b.ply"));
       },
       "a", "real/c.ply", {"a.ply", "b.ply", "real", "real/c.ply"}},
      {"link to an existing file",
       [](const TempDir& d) {
         fs::create_directory(d.file("real"));
         writeFile(d.file("real/old.ply"), "old\n");
         fs::create_symlink("real/old.ply", d.file("out.ply"));
       },
       "out.ply", "real/old.ply", {"out.ply", "real", "real/old.ply"}},
      {"upper-case suffix of an existing file", [](const TempDir& d) { writeFile(d.file("OUT.PLY"), "stale\n"); },
       "OUT.PLY", "OUT.PLY", {"OUT.PLY"}},
      {"mixed-case suffix of a new file", nothing, "Out.Ply", "Out.Ply", {"Out.Ply"}},
      {"link whose target ends in upper case", link("REAL.PLY", "out.ply"), "out.ply", "REAL.PLY",
       {"REAL.PLY", "out.ply"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.prepare(dir);
    const bool link = fs::is_symlink(dir.file(c.out));
    const auto result = run(dir.file(c.out));
    EXPECT_EQ(result.status, 0) << c.what << "\n" << result.err;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_TRUE(holdsTheMesh(dir.file(c.written))) << c.what;
    EXPECT_EQ(entriesUnder(dir.path()), c.entries) << c.what;
    EXPECT_EQ(fs::is_symlink(dir.file(c.out)), link) << c.what;  // a link stays a link
  }
}

// A name that exists and is neither a regular file nor a folder is written
// as it is, without ".ply" and without a temporary file.
TEST_F(OutputFile, DevicesAndPipesAreWrittenAsTheyAre) {
  const bool nullPlyExisted = fs::exists("/dev/null.ply");
  const auto toNull = run("/dev/null");
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_EQ(toNull.err, "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (!nullPlyExisted) {
    EXPECT_FALSE(fs::exists("/dev/null.ply"));
  }

  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(pipe); });
  const auto toPipe = run(pipe);
  reader.join();
  EXPECT_EQ(toPipe.status, 0) << toPipe.err;
  writeFile(dir.file("received.ply"), received);
  EXPECT_TRUE(holdsTheMesh(dir.file("received.ply")));
  EXPECT_EQ(entriesUnder(dir.path()), (std::vector<std::string>{"pipe", "received.ply"}));
}

// A bind-mounted output (a container's `-v result.ply:/out.ply`) cannot be
// renamed onto: the finished file is copied into it.
TEST_F(OutputFile, ABindMountedOutputIsWrittenThroughTheMount) {
  if (!testsupport::mountNamespacesAvailable())
    GTEST_SKIP() << "no mount namespace here; TemporaryOutputFile's tests cover the copy when a rename fails";
  TempDir dir;
  fs::create_directory(dir.file("host"));
  fs::create_directory(dir.file("box"));
  writeFile(dir.file("host/result.ply"), "earlier\n");
  writeFile(dir.file("box/out.ply"), "");
  const auto result = run(dir.file("box/out.ply"), [&] {
    return testsupport::enterPrivateMountNamespace() &&
           testsupport::bindMount(dir.file("host/result.ply"), dir.file("box/out.ply"));
  });
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(holdsTheMesh(dir.file("host/result.ply")));
  EXPECT_EQ(readFile(dir.file("box/out.ply")), "");  // the file under the mount point is untouched
  EXPECT_EQ(entriesUnder(dir.path()), (std::vector<std::string>{"box", "box/out.ply", "host", "host/result.ply"}));
}

// An existing, writable output in a folder that takes no new files is
// rewritten in place (the same file), through a temporary file in the
// system's temporary folder that does not stay.
TEST_F(OutputFile, AnExistingOutputInAFolderThatTakesNoNewFilesIsRewrittenInPlace) {
  TempDir dir;
  fs::create_directory(dir.file("locked"));
  const std::string base = "out-" + std::to_string(::getpid()) + ".ply";
  const std::string out = dir.file("locked/" + base);
  writeFile(out, "earlier\n");
  struct stat before {};
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  std::function<bool()> inChild;
  std::string written = out;
  if (geteuid() == 0) {
    if (!testsupport::mountNamespacesAvailable())
      GTEST_SKIP() << "the superuser needs a mount namespace for a folder it cannot write; "
                      "TemporaryOutputFile's tests cover the copy";
    // The folder read-only, the output itself writable on its own mount.
    writeFile(dir.file("writable.ply"), "earlier\n");
    written = dir.file("writable.ply");
    ASSERT_EQ(::stat(written.c_str(), &before), 0);
    inChild = [&] {
      return testsupport::enterPrivateMountNamespace() &&
             testsupport::bindMount(dir.file("locked"), dir.file("locked"), true) &&
             testsupport::bindMount(dir.file("writable.ply"), out);
    };
  } else {
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto result = run(out, inChild);
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(holdsTheMesh(written));
  struct stat after {};
  ASSERT_EQ(::stat(written.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(entriesUnder(dir.file("locked")), std::vector<std::string>{base});
  EXPECT_TRUE(leftoversInTmp(base).empty());
}

// Mesh and scan names ending in ".PLY" are opened as they are, and messages
// name the file as it was opened.
TEST_F(OutputFile, InputNamesAreCompletedAsTheOutputIsAndMessagesNameTheOpenedFile) {
  TempDir dir;
  fs::copy_file(scene->meshLittle, dir.file("MESH.PLY"));
  std::string list;
  for (std::size_t i = 0; i < scene->grids.scans.size(); ++i) {
    const std::string name = dir.file("GRID" + std::to_string(i) + ".Ply");
    fs::copy_file(scene->grids.scans[i], name);
    list += name + "\n";
  }
  list += dir.file("lost") + "\n";
  writeFile(dir.file("scans.txt"), list);
  std::string transforms;
  for (const std::string& t : scene->grids.transforms) transforms += t + "\n";
  transforms += scene->grids.transforms[0] + "\n";
  writeFile(dir.file("xforms.txt"), transforms);
  const auto result = runVelmora({"--in", dir.file("MESH.PLY"), "--out", dir.file("out"), "--scans",
                                  dir.file("scans.txt"), "--xForms", dir.file("xforms.txt"), "--depth", "4",
                                  "--noSolver"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Failed to open range grid (missing file or not a PLY file): " + dir.file("lost.ply") +
                            "\nFailed to read range grid " + dir.file("lost.ply") + ": the scan is left out\n");
  EXPECT_TRUE(holdsTheMesh(dir.file("out.ply")));

  const auto missing = runVelmora({"--in", dir.file("gone"), "--out", dir.file("out"), "--scans",
                                   dir.file("scans.txt"), "--noSolver"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Failed to read the input mesh: " + dir.file("gone.ply") + ": No such file or directory\n");
}
