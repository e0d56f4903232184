/*
 * Checks readNameList and listIsPlyFile on small files in a temporary folder. The helper readList
 * opens the stream that readNameList takes beside the path; the two failure tests open it
 * themselves, to control what the path leads to.
 */
#include "app/NameList.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// An empty optional can come from the failed open or from readNameList, so the tests assert a
// value before they dereference it.
std::optional<std::vector<std::string>> readList(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (!stream) return std::nullopt;
  return readNameList(path, stream);
}

}  // namespace

TEST(ReadNameList, NamesSeparatedByAnyWhiteSpaceKeepTheirOrder) {
  TempDir dir;
  const std::string path = dir.file("list.txt");
  // A long name must come back whole. The last name in the file ends without white space after it.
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
  // On POSIX the open stream outlives the removal, so only opening the path again can fail here.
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

// A UTF-8 byte-order mark at the start of the file is no part of the first
// name; one anywhere else is kept, as any other bytes of a name.
TEST(ReadNameList, AByteOrderMarkAtTheStartIsSkipped) {
  TempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string contents;
    std::vector<std::string> names;
  };
  // The literal before "a.ply" is split off because a hex escape takes every hex digit that
  // follows, and a is one; the l after \xEF is not, so that literal stays whole.
  const Case cases[] = {
      {bom + "scan_00.ply\r\nscan_01.ply\r\n", {"scan_00.ply", "scan_01.ply"}},
      {bom + "\n a.ply b.ply", {"a.ply", "b.ply"}},
      {bom, {}},
      {"a.ply " + bom + "b.ply", {"a.ply", bom + "b.ply"}},
      {"\xEF\xBB" "a.ply", {"\xEF\xBB" "a.ply"}},  // no mark: a name of other bytes
      {"\xEFle.ply", {"\xEFle.ply"}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("list.txt");
    testsupport::writeFile(path, c.contents);
    const auto names = readList(path);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, c.names) << c.contents;
  }
}

TEST(ListIsPlyFile, AFirstLinePlyMakesAPlyFile) {
  TempDir dir;
  struct Case {
    std::string contents;
    bool ply;
  };
  // The first line must be ply alone and must end: "ply" without a line end gives false, as does
  // ply on the second line. A leading byte-order mark or a carriage return does not matter.
  const Case cases[] = {
      {"ply\nformat binary_little_endian 1.0\n\x01\x02", true},
      {"ply\r\nformat ascii 1.0\r\n", true},
      {"\xEF\xBB\xBFply\n", true},
      {"ply.ply\nb.ply\n", false},
      {"ply b.ply\n", false},
      {"scan.ply\nply\n", false},
      {"ply", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("list.txt");
    testsupport::writeFile(path, c.contents);
    EXPECT_EQ(listIsPlyFile(path), c.ply) << c.contents;
  }
  // A missing file gives false, not an error.
  EXPECT_FALSE(listIsPlyFile(dir.file("missing.txt")));
}
