// Helpers for the PLY library tests: files on disk, open files that release
// themselves, and binary item bytes in either order.
#ifndef VELMORA_TESTS_IO_PLYTESTFILES_H
#define VELMORA_TESTS_IO_PLYTESTFILES_H

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "io/PlyFile/PlyFile.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TESTS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TESTS_ADDRESS_SANITIZER 1
#endif
#endif

namespace plytest {

// False under the address sanitizer, which reports an impossible allocation
// itself instead of returning null.
#ifdef VELMORA_TESTS_ADDRESS_SANITIZER
constexpr bool impossibleAllocationsFailQuietly = false;
#else
constexpr bool impossibleAllocationsFailQuietly = true;
#endif

// A file opened with ply_open_input, disposed with its name array.
struct InputPly {
  PlyFile* ply = nullptr;
  int elementCount = 0;
  char** names = nullptr;

  explicit InputPly(const std::string& path) { ply = ply_open_input(path.c_str(), &elementCount, &names); }
  ~InputPly() {
    if (ply) {
      ply_release_names(names, elementCount);
      ply_dispose_file(ply);
    }
  }
  InputPly(const InputPly&) = delete;
  InputPly& operator=(const InputPly&) = delete;
};

// The number of file descriptors the process has open.
inline int openDescriptorCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// Writes `contents` to `name` in the folder and returns its path.
inline std::string writePly(const testsupport::TempDir& dir, const std::string& name,
                            const std::string& contents) {
  const std::string path = dir.file(name);
  testsupport::writeFile(path, contents);
  return path;
}

// The bytes of a value in little-endian (host) or big-endian order.
template <class T>
std::string bytesOf(T value, bool bigEndian = false) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(&bytes[0], &value, sizeof value);
  if (bigEndian) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// A description row of a scalar property.
inline PropertyDescription scalar(const char* name, PlyScalarType fileType,
                                  PlyScalarType memoryType, int offset) {
  return {name, fileType, memoryType, offset, 0, 0, 0, 0};
}

// A description row of a list property.
inline PropertyDescription list(const char* name, PlyScalarType countFileType,
                                PlyScalarType countMemoryType, int countOffset,
                                PlyScalarType fileType, PlyScalarType memoryType, int offset) {
  return {name, fileType, memoryType, offset, 1, countFileType, countMemoryType, countOffset};
}

// The pattern of a fatal message (a pattern ending in "\n$") followed, as
// the library prints it, by the line naming the file it concerns.
inline std::string inFile(const std::string& messagePattern, const std::string& path) {
  return messagePattern.substr(0, messagePattern.size() - 1) + "In PLY file: " + path + "\n$";
}

// The text of the file without its header.
inline std::string bodyOf(const std::string& file) {
  const std::string marker = "end_header\n";
  return file.substr(file.find(marker) + marker.size());
}

}  // namespace plytest

#endif
