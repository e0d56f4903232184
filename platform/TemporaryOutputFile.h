// An output file written under a temporary name and put in place only once
// complete, so that the final name holds either what it held before or the
// whole new file, never a part.
//
// The temporary file goes beside the file it replaces and is renamed onto
// it. Where the rename cannot replace it (the target is a mount point, or
// its folder takes no new files, so that the temporary file had to go to the
// system's temporary folder), the finished file is copied into the target
// instead; only a failure during that copy can leave the target part
// written. While the temporary file is pending it is removed when the
// process ends by exit or by a signal (see PendingRemoval.h); a signal that
// arrives during the rename or the copy takes effect once it is done.
#ifndef VELMORA_PLATFORM_TEMPORARYOUTPUTFILE_H
#define VELMORA_PLATFORM_TEMPORARYOUTPUTFILE_H

#include <cstdio>
#include <string>

#include "platform/OutputPlan.h"

namespace platform {

// Why an output could not be created or put in place.
struct OutputFailure {
  int error = 0;               // errno of the call that failed (0: none)
  bool targetChanged = false;  // the copy into the target had begun: it may be part written
};

class TemporaryOutputFile {
 public:
  // Plans the output of `finalName` (see planOutput) and creates its
  // temporary file, with the permissions of the file it replaces, or those a
  // new file gets under the process's umask; or, for a device or a pipe,
  // opens the target itself. A plan with a problem gives no stream.
  explicit TemporaryOutputFile(const std::string& finalName);
  explicit TemporaryOutputFile(const OutputPlan& plan);
  ~TemporaryOutputFile();  // discards the file unless it was committed
  TemporaryOutputFile(const TemporaryOutputFile&) = delete;
  TemporaryOutputFile& operator=(const TemporaryOutputFile&) = delete;

  // The open stream for writing, null when the file could not be created.
  // The caller closes it, and must have closed it without error before
  // commit.
  std::FILE* stream() const { return stream_; }

  // The temporary file's name (the target when written directly).
  const std::string& path() const { return path_; }

  const OutputPlan& plan() const { return plan_; }

  // Puts the closed file in place: renamed onto the target, or copied into
  // it (see above). False, with the temporary file removed and the reason in
  // failure(), when that fails.
  bool commit();

  // Why creating (no stream) or committing failed.
  const OutputFailure& failure() const { return failure_; }

 private:
  void create();
  void finish(bool keep);
  int putInPlace();

  OutputPlan plan_;
  std::string path_;
  std::FILE* stream_ = nullptr;
  bool pending_ = false;  // a temporary file exists that is still to be put in place or removed
  bool committed_ = false;
  OutputFailure failure_;
};

// For tests: the rename that puts a finished file in place (by default the
// system's), so that a rename that fails can be shown without a mount point.
// Returns the one it replaces.
using RenameFunction = int (*)(const char* from, const char* to);
RenameFunction setRenameFunction(RenameFunction rename);

}  // namespace platform

#endif
