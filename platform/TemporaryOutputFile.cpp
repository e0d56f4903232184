/*
 * Creates the stream an output is written to and, on commit, puts the finished file at its target.
 * Both constructors end in create, which follows the plan; commit and the destructor go through
 * finish, one to keep the file and the other to discard it. An output written directly is never
 * pending, so finish does not run for it.
 */
#include "platform/TemporaryOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/PendingRemoval.h"

namespace platform {

namespace {

RenameFunction renameFile = ::rename;

// The permissions the output gets: those of the file it replaces, else what
// a newly created file gets under the umask.
mode_t outputMode(const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  // umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
  // gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

RenameFunction setRenameFunction(RenameFunction rename) {
  const RenameFunction previous = renameFile;
  renameFile = rename ? rename : ::rename;
  return previous;
}

TemporaryOutputFile::TemporaryOutputFile(const std::string& finalName) : plan_(planOutput(finalName)) { create(); }

TemporaryOutputFile::TemporaryOutputFile(const OutputPlan& plan) : plan_(plan) { create(); }

void TemporaryOutputFile::create() {
  if (plan_.problem != OutputProblem::none) {
    failure_.error = plan_.error;
    return;
  }
  if (plan_.way == OutputWay::direct) {
    path_ = plan_.target;
    stream_ = std::fopen(path_.c_str(), "wb");
    if (!stream_) failure_.error = errno;
    return;
  }
  std::string pattern =
      temporaryNamePattern(plan_.temporaryFolder, plan_.target, longestNameIn(plan_.temporaryFolder));
  const mode_t mode = outputMode(plan_.target);

  // Blocked before mkstemp, so that no removal signal ends the process between the creation of the
  // file and markPending, which would leave the file behind.
  const RemovalSignalsBlocked blocked;
  if (!canMarkPending(pattern)) {
    failure_.error = ENAMETOOLONG;
    return;
  }
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) {
    failure_.error = errno;
    return;
  }
  ::fchmod(descriptor, mode);
  stream_ = ::fdopen(descriptor, "wb");
  if (!stream_) {
    // Saved first, since close and unlink may change errno. The file is not marked pending yet, so
    // it has to be removed here.
    failure_.error = errno;
    ::close(descriptor);
    ::unlink(pattern.c_str());
    return;
  }
  path_ = pattern;
  markPending(path_);
  pending_ = true;
}

TemporaryOutputFile::~TemporaryOutputFile() {
  if (pending_) finish(false);
}

bool TemporaryOutputFile::commit() {
  // Reached for a direct output, a failed creation or a repeated commit, which gives the first
  // result again.
  if (!pending_) return stream_ != nullptr && failure_.error == 0;
  finish(true);
  return committed_;
}

int TemporaryOutputFile::putInPlace() {
  if (plan_.way == OutputWay::renameBeside) {
    if (renameFile(path_.c_str(), plan_.target.c_str()) == 0) return 0;
    // Kept before fileKind, which may change errno.
    const int renameError = errno;
    // A target that exists can still take the contents.
    if (fileKind(plan_.target) != FileKind::regular) return renameError;
  }
  return copyContents(path_, plan_.target, failure_.targetChanged);
}

void TemporaryOutputFile::finish(bool keep) {
  // A signal held back here is delivered on return, when the earlier actions are already restored.
  const RemovalSignalsBlocked blocked;
  if (keep) {
    failure_.error = putInPlace();
    committed_ = failure_.error == 0;
  }
  // Renamed, the temporary name is gone; copied or discarded, it is removed.
  if (!(committed_ && plan_.way == OutputWay::renameBeside && !failure_.targetChanged)) ::unlink(path_.c_str());
  clearPending();
  pending_ = false;
}

}  // namespace platform
