// An output file written under a temporary name in the folder of the file it
// replaces and renamed onto it only once complete, so that the final name
// holds either what it held before or the whole new file, never a part.
//
// While one is pending (created, neither committed nor discarded), the
// temporary file is removed when the process ends by exit (from any path:
// the PLY library's fatal errors and failed allocations end that way), and
// when SIGINT, SIGTERM or SIGHUP arrive: their handler removes it (unlink is
// async-signal-safe) and the process then ends by the same signal with its
// default action. A signal the process ignores stays ignored. SIGXFSZ is
// ignored while the file is pending, so that a write beyond the file-size
// limit fails as a write error instead of ending the process. At most one
// file is pending at a time.
#ifndef VELMORA_PLATFORM_TEMPORARYOUTPUTFILE_H
#define VELMORA_PLATFORM_TEMPORARYOUTPUTFILE_H

#include <cstdio>
#include <string>

namespace platform {

class TemporaryOutputFile {
 public:
  // Creates the temporary file for `finalName` (see replacementTarget), with
  // the permissions of the file it replaces, or those a new file gets under
  // the process's umask. An existing final name that is neither a regular
  // file nor a folder (a device, a pipe) is written directly instead; a
  // folder gives no stream.
  explicit TemporaryOutputFile(const std::string& finalName);
  ~TemporaryOutputFile();  // discards the file unless it was committed
  TemporaryOutputFile(const TemporaryOutputFile&) = delete;
  TemporaryOutputFile& operator=(const TemporaryOutputFile&) = delete;

  // The open stream for writing, null when the file could not be created.
  // The caller closes it, and must have closed it without error before
  // commit.
  std::FILE* stream() const { return stream_; }

  // The temporary file's name (the final name when written directly).
  const std::string& path() const { return path_; }

  // Renames the closed file onto the final name. False, with the temporary
  // file removed, when that fails.
  bool commit();

 private:
  void finish(bool keep);

  std::string target_;
  std::string path_;
  std::FILE* stream_ = nullptr;
  bool pending_ = false;  // a temporary file exists that is still to be renamed or removed
  bool renamed_ = false;
};

}  // namespace platform

#endif
