/*
 * Checks the path helpers against real files, links and folders made in a TempDir for each test,
 * except the folder-name table, which only compares strings. Expected paths are built from the
 * same TempDir, so no case depends on where it lies. Failures are expected as empty optionals, a
 * kind of missing, false or an errno value.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::writeFile;

TEST(FileSystem, FolderOfAName) {
  // The folder is the text before the last slash. Without a slash it is ".", and a slash at the
  // very front stays as "/", so no case expects an empty folder.
  const std::pair<const char*, const char*> cases[] = {
      {"out.ply", "."}, {"a/out.ply", "a"}, {"/out.ply", "/"}, {"/a/b/out.ply", "/a/b"}, {"./out.ply", "."}};
  for (const auto& [path, folder] : cases) EXPECT_EQ(platform::folderOf(path), folder) << path;
}

TEST(FileSystem, TheSameFileWhateverTheName) {
  TempDir dir;
  const std::string file = dir.file("a.ply");
  writeFile(file, "a");
  // Same contents as a.ply but another file: an identity built from contents would wrongly match
  // below.
  writeFile(dir.file("b.ply"), "a");
  std::filesystem::create_hard_link(file, dir.file("hard.ply"));
  std::filesystem::create_symlink(file, dir.file("soft.ply"));
  const auto identity = platform::fileIdentity(file);
  // Two empty optionals compare equal, so without this the comparisons below could pass with no
  // identity at all.
  ASSERT_TRUE(identity.has_value());
  for (const std::string& same : {dir.file("hard.ply"), dir.file("soft.ply"), dir.path() + "/./a.ply"})
    EXPECT_EQ(platform::fileIdentity(same), identity) << same;
  EXPECT_NE(platform::fileIdentity(dir.file("b.ply")), identity);
  EXPECT_FALSE(platform::fileIdentity(dir.file("missing.ply")).has_value());
}

TEST(FileSystem, KindsTargetsAndWritableFolders) {
  TempDir dir;
  writeFile(dir.file("f.ply"), "");
  std::filesystem::create_directory(dir.file("d"));
  std::filesystem::create_symlink(dir.file("d"), dir.file("dlink"));
  EXPECT_EQ(platform::fileKind(dir.file("f.ply")), platform::FileKind::regular);
  EXPECT_EQ(platform::fileKind(dir.file("d")), platform::FileKind::directory);
  // A link reports the kind of what it leads to.
  EXPECT_EQ(platform::fileKind(dir.file("dlink")), platform::FileKind::directory);
  EXPECT_EQ(platform::fileKind("/dev/null"), platform::FileKind::other);
  EXPECT_EQ(platform::fileKind(dir.file("none")), platform::FileKind::missing);

  EXPECT_EQ(platform::replacementTarget(dir.file("none.ply")), dir.file("none.ply"));
  // An existing file comes back in canonical form, while the missing name above comes back as
  // written.
  EXPECT_EQ(platform::replacementTarget(dir.file("dlink") + "/../f.ply"),
            std::filesystem::canonical(dir.file("f.ply")).string());

  EXPECT_TRUE(platform::folderTakesNewFiles(dir.path()));
  EXPECT_FALSE(platform::folderTakesNewFiles(dir.file("f.ply")));
  EXPECT_FALSE(platform::folderTakesNewFiles(dir.file("none")));
}

// Links are followed to the file they lead to, also when it does not exist
// yet; relative targets are taken from the link's own folder.
TEST(FileSystem, ReplacementTargetsFollowLinksToFilesNotThereYet) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_symlink("real/missing.ply", dir.file("relative.ply"));
  std::filesystem::create_symlink(dir.file("real/absent.ply"), dir.file("absolute.ply"));
  std::filesystem::create_symlink("relative.ply", dir.file("chain.ply"));
  // Joined to the link's own folder this gives real/../real/deeper.ply; the expected target keeps
  // the ".." uncollapsed.
  std::filesystem::create_symlink("../real/deeper.ply", dir.file("real/up.ply"));
  // A link to itself never reaches a file name, so it has no target.
  std::filesystem::create_symlink("self.ply", dir.file("self.ply"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("relative.ply"), dir.file("real/missing.ply")},
      {dir.file("absolute.ply"), dir.file("real/absent.ply")},
      {dir.file("chain.ply"), dir.file("real/missing.ply")},
      {dir.file("real/up.ply"), dir.file("real/../real/deeper.ply")},
  };
  for (const auto& [link, target] : cases) EXPECT_EQ(platform::replacementTarget(link), target) << link;
  EXPECT_FALSE(platform::replacementTarget(dir.file("self.ply")).has_value());
}

TEST(FileSystem, CopyingKeepsTheTargetFile) {
  TempDir dir;
  writeFile(dir.file("from"), "new contents\n");
  // At 26 bytes against 13, a copy that did not cut the target would leave an old tail behind.
  writeFile(dir.file("to"), "older and longer contents\n");
  const auto identity = platform::fileIdentity(dir.file("to"));
  bool touched = false;
  EXPECT_EQ(platform::copyContents(dir.file("from"), dir.file("to"), touched), 0);
  EXPECT_TRUE(touched);
  EXPECT_EQ(testsupport::readFile(dir.file("to")), "new contents\n");
  EXPECT_EQ(platform::fileIdentity(dir.file("to")), identity);
  // touched is still true from the first copy, so the failing call itself must reset it.
  EXPECT_EQ(platform::copyContents(dir.file("none"), dir.file("to"), touched), ENOENT);
  EXPECT_FALSE(touched);
  EXPECT_EQ(platform::copyContents(dir.file("from"), dir.file("none/to"), touched), ENOENT);
  EXPECT_FALSE(touched);
}
