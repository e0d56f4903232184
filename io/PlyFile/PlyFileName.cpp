/*
 * Builds the name of the file to open, as a C string or a std::string.
 */
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyMemory.h"

char* ply_make_file_name(const char* fileName) {
  static const char suffix[] = ".ply";
  const std::size_t length = std::strlen(fileName);
  // The length test keeps the pointer from going before the start of a short name.
  const bool hasSuffix = length >= 4 && std::strcmp(fileName + length - 4, suffix) == 0;
  char* name = static_cast<char*>(PLY_ALLOC(length + (hasSuffix ? 0 : 4) + 1));
  std::memcpy(name, fileName, length + 1);
  // The suffix size includes its terminator, which replaces the one copied above.
  if (!hasSuffix) std::memcpy(name + length, suffix, sizeof suffix);
  return name;
}

std::string ply_file_name(const std::string& fileName) {
  char* name = ply_make_file_name(fileName.c_str());
  std::string result(name);
  std::free(name);
  return result;
}
