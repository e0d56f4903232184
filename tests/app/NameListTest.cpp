/*
 * Writes small list files into a temporary folder and checks what readNameList gives back. It
 * tells three results apart: names in file order, an empty list for a blank file, and no list at
 * all when the file cannot be reopened or read. The reader takes both a path and an open stream,
 * so the failure cases can set the two at odds.
 */
#include "app/NameList.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// A file that cannot be opened gives nullopt too, so a caller's ASSERT_TRUE covers the opening as
// well as the reading.
std::optional<std::vector<std::string>> readList(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (!stream) return std::nullopt;
  return readNameList(path, stream);
}

}  // namespace

TEST(ReadNameList, NamesSeparatedByAnyWhiteSpaceKeepTheirOrder) {
  TempDir dir;
  const std::string path = dir.file("list.txt");
  const std::string longName(700, 'n');
  testsupport::writeFile(path, "  a.ply\tb.ply\n\n\r\nc.ply   " + longName + "\n\t d.ply");
  const auto names = readList(path);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"a.ply", "b.ply", "c.ply", longName, "d.ply"}));
}

TEST(ReadNameList, EmptyAndBlankFilesGiveNoNames) {
  TempDir dir;
  for (const char* contents : {"", " \n\t\n"}) {
    const std::string path = dir.file("empty.txt");
    testsupport::writeFile(path, contents);
    const auto names = readList(path);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
  }
}

TEST(ReadNameList, NoListWhenTheFileCannotBeReopened) {
  TempDir dir;
  const std::string path = dir.file("gone.txt");
  testsupport::writeFile(path, "a b c");
  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_TRUE(stream);
  // The open stream outlives the file's name on POSIX systems, so the stream is valid while the
  // path no longer leads anywhere.
  std::remove(path.c_str());
  EXPECT_FALSE(readNameList(path, stream));
}

// A folder opens for reading, but reading it fails: that is no list, not an
// empty one.
TEST(ReadNameList, NoListWhenTheFileCannotBeRead) {
  TempDir dir;
  std::FILE* stream = std::fopen(dir.path().c_str(), "r");
  ASSERT_TRUE(stream);
  EXPECT_FALSE(readNameList(dir.path(), stream));
}
