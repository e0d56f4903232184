// The file-system questions the run asks about its output before it writes
// it: which file a name stands for, in which folder a replacement for it
// goes, and whether that folder takes new files; and the copy that puts a
// finished file into place where a rename cannot.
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

// What the name stands for, symbolic links followed. `error`, when given,
// receives the reason a name is missing (errno of stat: ENOENT when nothing
// of that name exists, else why the name cannot be examined).
FileKind fileKind(const std::string& path, int* error = nullptr);

// The file that writing to `path` replaces or creates: the name with its
// symbolic links followed, also when the last one names a file that does not
// exist yet (written beside that link's target, not over the link), and
// with every link resolved when the file exists. None when the links form a
// loop (or a chain too long to follow).
std::optional<std::string> replacementTarget(const std::string& path);

// The folder of a file name: everything before its last '/' ("/" for a file
// in the root), "." for a name without one.
std::string folderOf(const std::string& path);

// The name after the last '/'.
std::string baseNameOf(const std::string& path);

// `name` in `folder` ("/" and "." joined without doubling the separator).
std::string fileInFolder(const std::string& folder, const std::string& name);

// True when the path is a folder in which the process may create files; on
// false, `error` (when given) receives the reason (errno).
bool folderTakesNewFiles(const std::string& path, int* error = nullptr);

// True when the process may write the existing file; on false, `error`
// (when given) receives the reason (errno).
bool fileWritable(const std::string& path, int* error = nullptr);

// The longest file name (in bytes, one path component) the folder takes.
long longestNameIn(const std::string& folder);

// Copies the contents of the file `from` into the existing file `to`, which
// keeps its identity, owner and permissions. Returns 0, or the errno of the
// call that failed; `touched` tells whether `to` was changed at all.
int copyContents(const std::string& from, const std::string& to, bool& touched);

// The text of an errno value ("No such file or directory").
std::string errorText(int error);

}  // namespace platform

#endif
