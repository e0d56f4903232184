/*
 * Answers questions about paths with POSIX calls. Nothing is cached, so an answer describes the
 * moment of the call and can be outdated afterwards.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Inode numbers are unique only within one device, so both are needed.
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileKind fileKind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileKind::missing;
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::string replacementTarget(const std::string& path) {
  // Given a null buffer, realpath allocates the result, which must be freed once copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a.ply" the general case below would return an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool folderTakesNewFiles(const std::string& path) {
  // Creating an entry needs both write and search permission on the folder.
  return fileKind(path) == FileKind::directory && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool fileWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

}  // namespace platform
