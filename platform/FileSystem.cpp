/*
 * Answers questions about paths and copies file contents through POSIX calls, keeping no state
 * between calls. Failed system calls are reported as values: an empty optional, FileKind::missing,
 * false with an errno code in an optional out-parameter, or the errno code itself, which errorText
 * turns into words. Splitting and joining names is pure text work that never touches the disk;
 * replacementTarget builds on it to walk from a link to the file behind it.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// How many symbolic links a name may pass through, as the kernel allows.
constexpr int kLinkHops = 40;

// The target of the symbolic link `path` as a name usable from the current
// folder; none when the link cannot be read.
std::optional<std::string> linkTarget(const std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink cuts a long target short without an error, so a result that fills the buffer counts
  // as unreadable.
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  const std::string target(buffer.data(), static_cast<std::size_t>(length));
  // A relative target counts from the link's own folder: link a/b with target c gives a/c.
  if (target.empty() || target[0] == '/' || path.find('/') == std::string::npos) return target;
  return fileInFolder(folderOf(path), target);
}

bool isLink(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

int writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileKind fileKind(const std::string& path, int* error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (error) *error = errno;
    return FileKind::missing;
  }
  if (S_ISREG(status.st_mode)) return FileKind::regular;
  if (S_ISDIR(status.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::optional<std::string> replacementTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; isLink(current); ++hop) {
    // Forty links are followed; a forty-first, as in a cycle, gives none.
    if (hop == kLinkHops) return std::nullopt;
    const std::optional<std::string> next = linkTarget(current);
    if (!next) break;
    current = *next;
  }
  char* resolved = ::realpath(current.c_str(), nullptr);
  // realpath fails when the file does not exist, so a dangling link still yields the name it
  // points to.
  if (!resolved) return current;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fileInFolder(const std::string& folder, const std::string& name) {
  // Undoes folderOf for a name without a slash, which would otherwise gain a "./" prefix.
  if (folder.empty() || folder == ".") return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool folderTakesNewFiles(const std::string& path, int* error) {
  // Stays ENOTDIR when the path exists but is no folder, since fileKind sets it only when stat
  // fails.
  int reason = ENOTDIR;
  const FileKind kind = fileKind(path, &reason);
  if (kind == FileKind::directory && ::access(path.c_str(), W_OK | X_OK) == 0) return true;
  if (kind == FileKind::directory) reason = errno;
  if (error) *error = reason;
  return false;
}

bool fileWritable(const std::string& path, int* error) {
  if (::access(path.c_str(), W_OK) == 0) return true;
  if (error) *error = errno;
  return false;
}

long longestNameIn(const std::string& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for an error and for no limit.
  return longest > 0 ? longest : NAME_MAX;
}

int copyContents(const std::string& from, const std::string& to, bool& touched) {
  touched = false;
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  // Without O_CREAT the destination must already exist; opening it empties it, so touched turns
  // true only after this succeeds.
  const int destination = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (destination < 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(source);
    return error;
  }
  touched = true;
  std::vector<char> buffer(1 << 20);
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    error = writeAll(destination, buffer.data(), static_cast<std::size_t>(got));
    if (error) break;
  }
  ::close(source);
  // close can report a delayed write failure; an earlier error takes precedence.
  if (::close(destination) != 0 && error == 0) error = errno;
  return error;
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace platform
