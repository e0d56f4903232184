#include "app/NameList.h"

#include <cctype>

namespace {

// The UTF-8 byte-order mark that editors of some platforms put at the start
// of a text file; it is no part of the first name.
const std::string byteOrderMark = "\xEF\xBB\xBF";

bool readWord(std::FILE* stream, std::string& name) {
  name.clear();
  int c;
  do {
    c = std::getc(stream);
  } while (c != EOF && std::isspace(c));
  while (c != EOF && !std::isspace(c)) {
    name.push_back(static_cast<char>(c));
    c = std::getc(stream);
  }
  return !name.empty();
}

// The names of a stream, one at a time, a byte-order mark at the start of
// the file skipped.
class NameReader {
 public:
  explicit NameReader(std::FILE* stream) : stream_(stream) {}

  // Reads the next name into name; false at the end.
  bool next(std::string& name) {
    if (!readWord(stream_, name)) return false;
    if (!first_) return true;
    first_ = false;
    if (name.compare(0, byteOrderMark.size(), byteOrderMark) != 0) return true;
    name.erase(0, byteOrderMark.size());
    return !name.empty() || readWord(stream_, name);
  }

 private:
  std::FILE* stream_;
  bool first_ = true;
};

}  // namespace

bool listIsPlyFile(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return false;
  char line[8] = {};
  const std::size_t read = std::fread(line, 1, sizeof line - 1, stream);
  std::fclose(stream);
  std::string start(line, read);
  if (start.compare(0, byteOrderMark.size(), byteOrderMark) == 0) start.erase(0, byteOrderMark.size());
  return start.compare(0, 4, "ply\n") == 0 || start.compare(0, 5, "ply\r\n") == 0;
}

std::optional<std::vector<std::string>> readNameList(const std::string& path, std::FILE* stream) {
  std::string name;
  std::size_t count = 0;
  NameReader first(stream);
  while (first.next(name)) ++count;
  // A stream that stops on an error (a folder opens, but cannot be read)
  // is no list, not an empty one.
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return std::nullopt;

  std::FILE* again = std::fopen(path.c_str(), "r");
  if (!again) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(count);
  NameReader second(again);
  while (names.size() < count && second.next(name)) names.push_back(name);
  const bool failedAgain = std::ferror(again) != 0;
  std::fclose(again);
  if (failedAgain) return std::nullopt;
  return names;
}
