/*
 * Remembers the name of one pending file and removes that file when the process exits or a signal
 * is about to end it. A caller holds RemovalSignalsBlocked while it calls canMarkPending and
 * markPending, and again for clearPending, so the handler cannot run while the name, the flag and
 * the signal actions are half changed. The exit clean-up reads the same name and flag.
 */
#include "platform/PendingRemoval.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The pending file, for the exit and signal clean-ups. The name is written
// only while every removal signal is blocked and pendingFile is 0.
char pendingName[PATH_MAX];
volatile std::sig_atomic_t pendingFile = 0;

struct sigaction previousActions[NSIG];
bool handled[NSIG];
struct sigaction previousFileSizeAction;
bool exitCleanupRegistered = false;
bool handlersInstalled = false;

std::vector<int> signalsEndingTheProcess() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU, SIGVTALRM,
                              SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
  signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGEMT
  signals.push_back(SIGEMT);
#endif
#ifdef SIGLOST
  signals.push_back(SIGLOST);
#endif
#ifdef SIGRTMIN
  // In glibc the limits of the real-time range are read at run time, so these signals are added by
  // a loop.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

// The signal stays blocked while its handler runs, so the raise at the end takes effect only on
// return, by then under the restored earlier action.
extern "C" void removePendingOnSignal(int signal) {
  const int savedErrno = errno;
  if (pendingFile) {
    ::unlink(pendingName);
    pendingFile = 0;
  }
  // Hand the signal on to what the process did with it before: with the
  // default action it ends the process as soon as this handler returns.
  if (signal > 0 && signal < NSIG) ::sigaction(signal, &previousActions[signal], nullptr);
  ::raise(signal);
  errno = savedErrno;
}

// Stays registered after clearPending; it then finds the flag 0 and removes nothing.
extern "C" void removePendingAtExit() {
  if (pendingFile) ::unlink(pendingName);
  pendingFile = 0;
}

void installHandlers() {
  if (!exitCleanupRegistered) exitCleanupRegistered = std::atexit(removePendingAtExit) == 0;
  struct sigaction action {};
  action.sa_handler = removePendingOnSignal;
  sigemptyset(&action.sa_mask);
  // Holds back the other removal signals while the handler runs, so a second one cannot interrupt
  // it between the unlink and the clearing of the flag.
  for (const int signal : removalSignals()) sigaddset(&action.sa_mask, signal);
  for (const int signal : removalSignals()) {
    ::sigaction(signal, nullptr, &previousActions[signal]);
    handled[signal] = previousActions[signal].sa_handler != SIG_IGN;
    if (handled[signal]) ::sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &previousFileSizeAction);
  handlersInstalled = true;
}

void restoreHandlers() {
  for (const int signal : removalSignals())
    if (handled[signal]) ::sigaction(signal, &previousActions[signal], nullptr);
  ::sigaction(SIGXFSZ, &previousFileSizeAction, nullptr);
  handlersInstalled = false;
}

}  // namespace

const std::vector<int>& removalSignals() {
  static const std::vector<int> signals = signalsEndingTheProcess();
  return signals;
}

RemovalSignalsBlocked::RemovalSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : removalSignals()) sigaddset(&set, signal);
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Puts back the saved mask instead of unblocking the set, so signals the caller had blocked before
// stay blocked.
RemovalSignalsBlocked::~RemovalSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool canMarkPending(const std::string& path) { return !pendingFile && path.size() < sizeof pendingName; }

void markPending(const std::string& path) {
  // The terminating null is copied too; it fits because canMarkPending requires a size below that
  // of the buffer.
  std::memcpy(pendingName, path.c_str(), path.size() + 1);
  pendingFile = 1;
  installHandlers();
}

void clearPending() {
  pendingFile = 0;
  if (handlersInstalled) restoreHandlers();
}

}  // namespace platform
