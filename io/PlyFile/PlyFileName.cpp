/*
 * Turns a caller's name into the name to open, adding the suffix unless the name has it or denotes
 * a special file.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyMemory.h"
#include "platform/FileSystem.h"

namespace {

bool endsInPlySuffix(const char* fileName, std::size_t length) {
  static const char suffix[] = ".ply";
  // Guards the unsigned length - 4 below, which would wrap for a shorter name.
  if (length < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(fileName[length - 4 + i])) != suffix[i]) return false;
  return true;
}

// A device, a pipe or a socket is used by its own name.
bool namesASpecialFile(const char* fileName) {
  return *fileName && platform::fileKind(fileName) == platform::FileKind::other;
}

}  // namespace

char* ply_make_file_name(const char* fileName) {
  static const char suffix[] = ".ply";
  const std::size_t length = std::strlen(fileName);
  const bool asGiven = endsInPlySuffix(fileName, length) || namesASpecialFile(fileName);
  // "mesh" takes 4 + 4 + 1 = 9 bytes, the last for the terminator.
  char* name = static_cast<char*>(PLY_ALLOC(length + (asGiven ? 0 : 4) + 1));
  std::memcpy(name, fileName, length + 1);
  // Copies five bytes: the suffix's own terminator replaces the one copied above.
  if (!asGiven) std::memcpy(name + length, suffix, sizeof suffix);
  return name;
}

std::string ply_file_name(const std::string& fileName) {
  char* name = ply_make_file_name(fileName.c_str());
  std::string result(name);
  std::free(name);
  return result;
}
