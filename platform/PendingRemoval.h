// The removal of a temporary file that is still pending (neither put in
// place nor discarded) when the process ends: by exit, from any path (the
// PLY library's fatal errors and failed allocations end that way), or by a
// signal whose default action ends the process. The signal handler removes
// the file (unlink is async-signal-safe) and hands the signal on to what the
// process did with it before, so that the process then ends by the same
// signal. A signal the process ignores stays ignored. SIGXFSZ is ignored
// while a file is pending, so that a write beyond the file-size limit fails
// as a write error instead of ending the process. SIGKILL and SIGSTOP
// cannot be caught: SIGKILL leaves the file behind. At most one file is
// pending at a time.
#ifndef VELMORA_PLATFORM_PENDINGREMOVAL_H
#define VELMORA_PLATFORM_PENDINGREMOVAL_H

#include <csignal>
#include <string>
#include <vector>

namespace platform {

// The signals whose default action ends the process and that the removal
// handles: every such signal but SIGKILL, SIGSTOP (neither can be caught) and
// SIGXFSZ (ignored instead), the real-time signals included.
const std::vector<int>& removalSignals();

// Blocks the removal signals for the life of the object, so that the
// pending state and the handlers change together with the file.
class RemovalSignalsBlocked {
 public:
  RemovalSignalsBlocked();
  ~RemovalSignalsBlocked();
  RemovalSignalsBlocked(const RemovalSignalsBlocked&) = delete;
  RemovalSignalsBlocked& operator=(const RemovalSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// With the removal signals blocked: false when a file is pending already or
// the name is longer than a path may be.
bool canMarkPending(const std::string& path);

// With the removal signals blocked: `path` is removed if the process ends
// before clearPending. Installs the handlers (and the exit clean-up once).
void markPending(const std::string& path);

// With the removal signals blocked: nothing is pending; the signals' earlier
// actions are back.
void clearPending();

}  // namespace platform

#endif
