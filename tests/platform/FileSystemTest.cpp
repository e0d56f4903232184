/*
 * Checks the path queries on real files, links and folders made in a temporary directory: the
 * folder part of a name, file identity, the kind of an entry, the target a replacement should
 * write to, and whether a folder accepts new files. The folder part is taken from the text alone,
 * while the other queries look at the disk and follow links.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::writeFile;

TEST(FileSystem, FolderOfAName) {
  // A bare name yields "." and a file in the root yields "/", so the result is never empty and can
  // be used as a folder.
  const std::pair<const char*, const char*> cases[] = {
      {"out.ply", "."}, {"a/out.ply", "a"}, {"/out.ply", "/"}, {"/a/b/out.ply", "/a/b"}, {"./out.ply", "."}};
  for (const auto& [path, folder] : cases) EXPECT_EQ(platform::folderOf(path), folder) << path;
}

TEST(FileSystem, TheSameFileWhateverTheName) {
  TempDir dir;
  const std::string file = dir.file("a.ply");
  writeFile(file, "a");
  writeFile(dir.file("b.ply"), "a");
  std::filesystem::create_hard_link(file, dir.file("hard.ply"));
  std::filesystem::create_symlink(file, dir.file("soft.ply"));
  const auto identity = platform::fileIdentity(file);
  ASSERT_TRUE(identity.has_value());
  for (const std::string& same : {dir.file("hard.ply"), dir.file("soft.ply"), dir.path() + "/./a.ply"})
    EXPECT_EQ(platform::fileIdentity(same), identity) << same;
  // b.ply has the same contents as a.ply, so identity cannot rest on contents.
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
  EXPECT_EQ(platform::fileKind(dir.file("dlink")), platform::FileKind::directory);
  EXPECT_EQ(platform::fileKind("/dev/null"), platform::FileKind::other);
  EXPECT_EQ(platform::fileKind(dir.file("none")), platform::FileKind::missing);

  // A name that does not exist yet comes back unchanged, whereas an existing one is resolved to
  // its canonical path.
  EXPECT_EQ(platform::replacementTarget(dir.file("none.ply")), dir.file("none.ply"));
  EXPECT_EQ(platform::replacementTarget(dir.file("dlink") + "/../f.ply"),
            std::filesystem::canonical(dir.file("f.ply")).string());

  EXPECT_TRUE(platform::folderTakesNewFiles(dir.path()));
  // A regular file or a missing folder gives a plain false.
  EXPECT_FALSE(platform::folderTakesNewFiles(dir.file("f.ply")));
  EXPECT_FALSE(platform::folderTakesNewFiles(dir.file("none")));
}
