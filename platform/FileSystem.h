// The file-system questions the run asks about its output before it writes
// it: which file a name stands for, in which folder a replacement for it
// goes, and whether that folder takes new files.
#ifndef VELMORA_PLATFORM_FILESYSTEM_H
#define VELMORA_PLATFORM_FILESYSTEM_H

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The identity of an existing file (symbolic links followed): two names with
// the same identity are the same file, whatever their spelling.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// None when nothing of that name exists (or it cannot be examined).
std::optional<FileIdentity> fileIdentity(const std::string& path);

enum class FileKind { missing, regular, directory, other };

// What the name stands for, symbolic links followed.
FileKind fileKind(const std::string& path);

// The file that writing to `path` replaces: the path with every symbolic link
// resolved when it exists, so that a link keeps pointing where it did; the
// path itself otherwise.
std::string replacementTarget(const std::string& path);

// The folder of a file name: everything before its last '/' ("/" for a file
// in the root), "." for a name without one.
std::string folderOf(const std::string& path);

// True when the path is a folder in which the process may create files.
bool folderTakesNewFiles(const std::string& path);

// True when the process may write the existing file.
bool fileWritable(const std::string& path);

}  // namespace platform

#endif
