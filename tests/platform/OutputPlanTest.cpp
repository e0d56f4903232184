/*
 * Tests output planning in three steps: the decision alone, the decision with facts gathered from
 * disk, and the naming of the temporary file. The first feeds hand-made OutputFacts to
 * planFromFacts, which reaches answers that permissions cannot produce for every user. The second
 * runs planOutput on real files and links in a TempDir. The third checks temporaryNamePattern by
 * its exact text and byte lengths.
 */
#include "platform/OutputPlan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

using platform::OutputFacts;
using platform::OutputPlan;
using platform::OutputProblem;
using platform::OutputWay;
using testsupport::TempDir;
using testsupport::writeFile;

// Every answer the file system can give, and the plan made of it: among
// them the ones the superuser cannot make with permissions (a file or a
// folder it may not write).
TEST(OutputPlan, ThePlanFollowsFromWhatTheNameIs) {
  // Starts from a name that is not there yet in a usable folder, and lets each case change only
  // what differs. Cases that set exists keep ENOENT in examineError and some still expect no
  // problem, so that value alone must not count as a failure.
  const auto facts = [](auto change) {
    OutputFacts f;
    f.target = "/d/out.ply";
    f.folder = "/d";
    f.examineError = ENOENT;
    change(f);
    return f;
  };
  // The way matters only when problem is none: every case with a problem expects renameBeside. Its
  // temporaryFolder is then empty, except for folderUnusable, where the folder that was tried
  // remains.
  struct Case {
    const char* what;
    OutputFacts facts;
    OutputProblem problem;
    int error;
    OutputWay way;
    const char* temporaryFolder;
  };
  // The same folder error leads to different plans. With EACCES an existing regular file can still
  // be copied into, so its temporary file moves to the system folder; a new file has nothing to
  // copy into and fails with EACCES. A name that exists but is neither regular nor a folder is
  // written directly, whatever its folder allows. A writeError stops both files and devices.
  const Case cases[] = {
      {"new file", facts([](OutputFacts&) {}), OutputProblem::none, 0, OutputWay::renameBeside, "/d"},
      {"existing file", facts([](OutputFacts& f) { f.exists = f.isRegular = true; }), OutputProblem::none, 0,
       OutputWay::renameBeside, "/d"},
      {"existing file, folder takes no new files",
       facts([](OutputFacts& f) { f.exists = f.isRegular = true, f.folderError = EACCES; }), OutputProblem::none, 0,
       OutputWay::copyFromTemporaryFolder, platform::kSystemTemporaryFolder},
      {"existing file, folder read-only",
       facts([](OutputFacts& f) { f.exists = f.isRegular = true, f.folderError = EROFS; }), OutputProblem::none, 0,
       OutputWay::copyFromTemporaryFolder, platform::kSystemTemporaryFolder},
      {"new file, folder takes no new files", facts([](OutputFacts& f) { f.folderError = EACCES; }),
       OutputProblem::folderUnusable, EACCES, OutputWay::renameBeside, "/d"},
      {"new file, no folder", facts([](OutputFacts& f) { f.folderError = ENOENT; }), OutputProblem::folderUnusable,
       ENOENT, OutputWay::renameBeside, "/d"},
      {"file not writable", facts([](OutputFacts& f) { f.exists = f.isRegular = true, f.writeError = EACCES; }),
       OutputProblem::notWritable, EACCES, OutputWay::renameBeside, ""},
      {"device", facts([](OutputFacts& f) { f.exists = true; }), OutputProblem::none, 0, OutputWay::direct, ""},
      {"device in a folder that takes no new files",
       facts([](OutputFacts& f) { f.exists = true, f.folderError = EACCES; }), OutputProblem::none, 0,
       OutputWay::direct, ""},
      {"device not writable", facts([](OutputFacts& f) { f.exists = true, f.writeError = EACCES; }),
       OutputProblem::notWritable, EACCES, OutputWay::renameBeside, ""},
      {"folder", facts([](OutputFacts& f) { f.exists = f.isFolder = true; }), OutputProblem::isFolder, EISDIR,
       OutputWay::renameBeside, ""},
      {"link loop", facts([](OutputFacts& f) { f.linkLoop = true; }), OutputProblem::linkLoop, ELOOP,
       OutputWay::renameBeside, ""},
      {"name too long", facts([](OutputFacts& f) { f.examineError = ENAMETOOLONG; }), OutputProblem::unusableName,
       ENAMETOOLONG, OutputWay::renameBeside, ""},
      {"a file used as a folder", facts([](OutputFacts& f) { f.examineError = ENOTDIR; }),
       OutputProblem::unusableName, ENOTDIR, OutputWay::renameBeside, ""},
  };
  for (const Case& c : cases) {
    const OutputPlan plan = platform::planFromFacts(c.facts);
    EXPECT_EQ(plan.target, "/d/out.ply") << c.what;
    EXPECT_EQ(plan.problem, c.problem) << c.what;
    EXPECT_EQ(plan.error, c.error) << c.what;
    EXPECT_EQ(plan.way, c.way) << c.what;
    EXPECT_EQ(plan.temporaryFolder, c.temporaryFolder) << c.what;
  }
}

TEST(OutputPlan, FactsComeFromTheFileSystem) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  writeFile(dir.file("real/old.ply"), "");
  std::filesystem::create_symlink("real/missing.ply", dir.file("dangling.ply"));
  std::filesystem::create_symlink("real/old.ply", dir.file("link.ply"));
  std::filesystem::create_symlink("loop.ply", dir.file("loop.ply"));
  // The temporary folder's own path may run through links, so targets that already exist are
  // compared with its canonical form.
  const std::string canonical = std::filesystem::canonical(dir.path()).string();
  struct Case {
    std::string name;
    OutputProblem problem;
    OutputWay way;
    std::string target;
  };
  // Names not there yet keep the spelling of dir, even when reached through a dangling link, while
  // existing ones are canonical. The loop has no end to report, so its target is the name that was
  // given. For none/out.ply it is the missing folder, not the missing file, that makes the
  // problem.
  const Case cases[] = {
      {dir.file("new.ply"), OutputProblem::none, OutputWay::renameBeside, dir.file("new.ply")},
      {dir.file("dangling.ply"), OutputProblem::none, OutputWay::renameBeside, dir.file("real/missing.ply")},
      {dir.file("link.ply"), OutputProblem::none, OutputWay::renameBeside, canonical + "/real/old.ply"},
      {dir.file("loop.ply"), OutputProblem::linkLoop, OutputWay::renameBeside, dir.file("loop.ply")},
      {dir.file("real"), OutputProblem::isFolder, OutputWay::renameBeside, canonical + "/real"},
      {"/dev/null", OutputProblem::none, OutputWay::direct, "/dev/null"},
      {dir.file("none/out.ply"), OutputProblem::folderUnusable, OutputWay::renameBeside, dir.file("none/out.ply")},
  };
  for (const Case& c : cases) {
    const OutputPlan plan = platform::planOutput(c.name);
    EXPECT_EQ(plan.problem, c.problem) << c.name;
    EXPECT_EQ(plan.way, c.way) << c.name;
    EXPECT_EQ(plan.target, c.target) << c.name;
  }
}

// ".<name>.XXXXXX" while that fits the folder's name limit; a longer name is
// cut, never inside a UTF-8 character, and the path stays within its limit.
TEST(OutputPlan, TemporaryNamesFitTheLimits) {
  std::string wide;
  for (int i = 0; i < 127; ++i) wide += "\xC3\xA9";  // 254 bytes
  struct Case {
    std::string folder;
    std::string target;
    // Limit in bytes on the last path component alone, not on the whole path.
    long longest;
    std::string pattern;
  };
  // The leading dot and ".XXXXXX" take 8 bytes, so a limit of 255 leaves 247 for the name and a
  // limit of 14 leaves 6. In wide, byte 247 is the first half of a two-byte character, so the cut
  // falls back to 246; with "x" in front, 1 + 246 fills the 247 exactly. Folder "." adds no prefix
  // and "/" no second slash.
  const Case cases[] = {
      {"/d", "/d/out.ply", 255, "/d/.out.ply.XXXXXX"},
      {".", "out.ply", 255, ".out.ply.XXXXXX"},
      {"/", "/out.ply", 255, "/.out.ply.XXXXXX"},
      {"/tmp", "/d/out.ply", 255, "/tmp/.out.ply.XXXXXX"},
      {"/d", "/d/" + std::string(247, 'n'), 255, "/d/." + std::string(247, 'n') + ".XXXXXX"},
      {"/d", "/d/" + std::string(248, 'n'), 255, "/d/." + std::string(247, 'n') + ".XXXXXX"},
      {"/d", "/d/" + std::string(255, 'n'), 255, "/d/." + std::string(247, 'n') + ".XXXXXX"},
      {"/d", "/d/" + std::string(20, 'n'), 14, "/d/." + std::string(6, 'n') + ".XXXXXX"},
      {"/d", "/d/" + wide, 255, "/d/." + wide.substr(0, 246) + ".XXXXXX"},
      {"/d", "/d/x" + wide, 255, "/d/.x" + wide.substr(0, 246) + ".XXXXXX"},
  };
  for (const Case& c : cases) {
    const std::string pattern = platform::temporaryNamePattern(c.folder, c.target, c.longest);
    EXPECT_EQ(pattern, c.pattern) << c.target.size();
    // Without a slash rfind gives npos, and the unsigned arithmetic wraps round to the full
    // length, which is right for a bare name.
    EXPECT_LE(static_cast<long>(pattern.size() - pattern.rfind('/') - 1), c.longest);
  }
  // PATH_MAX counts the ending null, so a path may hold PATH_MAX - 1 characters. This folder
  // leaves 19: one for the slash, 8 for the dot and suffix, and 10 for the name, which cuts
  // "out-of-room.ply" to "out-of-roo" although the name limit of 255 is far off.
  const std::string deep(PATH_MAX - 20, 'f');
  const std::string pattern = platform::temporaryNamePattern(deep, deep + "/out-of-room.ply", 255);
  EXPECT_EQ(pattern.size(), static_cast<std::size_t>(PATH_MAX - 1));
  EXPECT_EQ(pattern, deep + "/.out-of-roo.XXXXXX");
}
