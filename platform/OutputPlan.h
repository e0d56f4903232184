// How an output file gets written: which file it replaces or creates, where
// its temporary file goes and how the finished file is put in place, or why
// it cannot be written at all. Decided from the file system as it is; the
// same plan serves the check before a run's work and the final write.
#ifndef VELMORA_PLATFORM_OUTPUTPLAN_H
#define VELMORA_PLATFORM_OUTPUTPLAN_H

#include <string>

namespace platform {

enum class OutputWay {
  // A temporary file beside the target, renamed onto it when finished. When
  // the rename cannot replace an existing target (a mount point, a file
  // another user owns in a sticky folder), the finished file is copied into
  // it instead.
  renameBeside,
  // The target exists and is writable but its folder takes no new files: a
  // temporary file in the system's temporary folder, copied into the target
  // when finished.
  copyFromTemporaryFolder,
  // The target is neither a regular file nor a folder (a device, a pipe): it
  // is opened and written as it is.
  direct,
};

enum class OutputProblem {
  none,
  linkLoop,          // the symbolic links never reach a file (error ELOOP)
  isFolder,          // the name is a folder (error EISDIR)
  notWritable,       // the file exists and cannot be written
  unusableName,      // the name cannot be examined (too long, a file used as a folder, ...)
  folderUnusable,    // a new file: its folder is missing or takes no new files
};

struct OutputPlan {
  std::string target;           // the file written (symbolic links followed)
  OutputWay way = OutputWay::renameBeside;
  std::string temporaryFolder;  // where the temporary file goes (not for direct)
  OutputProblem problem = OutputProblem::none;
  int error = 0;                // errno of the check that found the problem
};

// The system's temporary folder, where the temporary file of an output whose
// own folder takes no new files goes.
extern const char* const kSystemTemporaryFolder;

OutputPlan planOutput(const std::string& finalName);

// What planOutput finds out about a name, and the plan it makes of that.
struct OutputFacts {
  bool linkLoop = false;         // the name's symbolic links never reach a file
  std::string target;            // the file the links lead to
  bool exists = false;
  bool isFolder = false;
  bool isRegular = false;        // else, when it exists, a device, a pipe or a socket
  int examineError = 0;          // when it does not exist: errno of stat (ENOENT: nothing of that name)
  int writeError = 0;            // when it exists: why it cannot be written, 0 when it can
  std::string folder;            // the target's folder
  int folderError = 0;           // why the folder takes no new files, 0 when it does
};
OutputPlan planFromFacts(const OutputFacts& facts);

// The pattern (for mkstemp) of the temporary file of `target` in `folder`:
// the folder, a dot, the target's base name and ".XXXXXX". A base name too
// long for that within the folder's name limit (or the path limit) is cut,
// at a character boundary of UTF-8 text, to what fits.
std::string temporaryNamePattern(const std::string& folder, const std::string& target, long longestName);

}  // namespace platform

#endif
