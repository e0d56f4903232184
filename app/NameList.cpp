#include "app/NameList.h"

#include <cctype>

namespace {

// Reads the next name of the stream into name; false at the end.
bool readName(std::FILE* stream, std::string& name) {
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

}  // namespace

std::optional<std::vector<std::string>> readNameList(const std::string& path, std::FILE* stream) {
  std::string name;
  std::size_t count = 0;
  while (readName(stream, name)) ++count;
  // A stream that stops on an error (a folder opens, but cannot be read)
  // is no list, not an empty one.
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return std::nullopt;

  std::FILE* again = std::fopen(path.c_str(), "r");
  if (!again) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count && readName(again, name)) names.push_back(name);
  const bool failedAgain = std::ferror(again) != 0;
  std::fclose(again);
  if (failedAgain) return std::nullopt;
  return names;
}
