#include "platform/TemporaryOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/FileSystem.h"

namespace platform {

namespace {

constexpr int kRemovalSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kRemovalSignalCount = sizeof kRemovalSignals / sizeof kRemovalSignals[0];

// The pending temporary file, for the exit and signal clean-ups. The name is
// written only while every clean-up signal is blocked and pendingFile is 0.
char pendingName[PATH_MAX];
volatile std::sig_atomic_t pendingFile = 0;

struct sigaction previousActions[kRemovalSignalCount];
bool handled[kRemovalSignalCount];
struct sigaction previousFileSizeAction;
bool exitCleanupRegistered = false;

int signalSlot(int signal) {
  for (int i = 0; i < kRemovalSignalCount; ++i)
    if (kRemovalSignals[i] == signal) return i;
  return -1;
}

extern "C" void removePendingOnSignal(int signal) {
  const int savedErrno = errno;
  if (pendingFile) {
    ::unlink(pendingName);
    pendingFile = 0;
  }
  // Hand the signal on to what the process did with it before: with the
  // default action it ends the process as soon as this handler returns.
  const int slot = signalSlot(signal);
  if (slot >= 0) ::sigaction(signal, &previousActions[slot], nullptr);
  ::raise(signal);
  errno = savedErrno;
}

extern "C" void removePendingAtExit() {
  if (pendingFile) ::unlink(pendingName);
  pendingFile = 0;
}

// Blocks the clean-up signals for the life of the object, so that the
// pending state and the handlers change together.
class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kRemovalSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~BlockedSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

void installCleanups() {
  if (!exitCleanupRegistered) exitCleanupRegistered = std::atexit(removePendingAtExit) == 0;
  for (int i = 0; i < kRemovalSignalCount; ++i) {
    ::sigaction(kRemovalSignals[i], nullptr, &previousActions[i]);
    handled[i] = previousActions[i].sa_handler != SIG_IGN;
    if (!handled[i]) continue;
    struct sigaction action {};
    action.sa_handler = removePendingOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kRemovalSignals) sigaddset(&action.sa_mask, signal);
    ::sigaction(kRemovalSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &previousFileSizeAction);
}

void restoreSignals() {
  for (int i = 0; i < kRemovalSignalCount; ++i)
    if (handled[i]) ::sigaction(kRemovalSignals[i], &previousActions[i], nullptr);
  ::sigaction(SIGXFSZ, &previousFileSizeAction, nullptr);
}

// The permissions the output gets: those of the file it replaces, else what
// a newly created file gets under the umask.
mode_t outputMode(const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TemporaryOutputFile::TemporaryOutputFile(const std::string& finalName) : target_(replacementTarget(finalName)) {
  const FileKind kind = fileKind(target_);
  if (kind == FileKind::directory) return;
  if (kind == FileKind::other) {
    path_ = target_;
    stream_ = std::fopen(target_.c_str(), "wb");
    return;
  }
  std::string pattern = folderOf(target_) + "/." + baseNameOf(target_) + ".XXXXXX";
  if (pattern.size() >= sizeof pendingName || pendingFile) return;
  const mode_t mode = outputMode(target_);

  const BlockedSignals blocked;
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) return;
  ::fchmod(descriptor, mode);
  stream_ = ::fdopen(descriptor, "wb");
  if (!stream_) {
    ::close(descriptor);
    ::unlink(pattern.c_str());
    return;
  }
  path_ = pattern;
  std::memcpy(pendingName, path_.c_str(), path_.size() + 1);
  pendingFile = 1;
  pending_ = true;
  installCleanups();
}

TemporaryOutputFile::~TemporaryOutputFile() {
  if (pending_) finish(false);
}

bool TemporaryOutputFile::commit() {
  if (!pending_) return stream_ != nullptr;
  finish(true);
  return renamed_;
}

void TemporaryOutputFile::finish(bool keep) {
  const BlockedSignals blocked;
  renamed_ = keep && ::rename(path_.c_str(), target_.c_str()) == 0;
  if (!renamed_) ::unlink(path_.c_str());
  pendingFile = 0;
  pending_ = false;
  restoreSignals();
}

}  // namespace platform
