/*
 * Makes mounts confined to a process's own mount namespace and caches whether that is permitted,
 * as tried in a forked child. Enter the namespace before calling bindMount, or the mount lands in
 * the namespace shared with the parent.
 */
#include "support/MountNamespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {

bool enterPrivateMountNamespace() {
  // A new namespace can still share propagation with the old one; the recursive private remount
  // stops that.
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool bindMount(const std::string& source, const std::string& target, bool readOnly) {
  if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  // Linux ignores MS_RDONLY on the initial bind, so read-only takes a second, remounting call.
  return !readOnly ||
         ::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool mountNamespacesAvailable() {
  static const bool available = [] {
    TempDir dir;
    writeFile(dir.file("source"), "");
    writeFile(dir.file("target"), "");
    const pid_t child = ::fork();
    if (child < 0) return false;
    // _exit skips destructors, so the child leaves the parent's TempDir in place.
    if (child == 0) _exit(enterPrivateMountNamespace() && bindMount(dir.file("source"), dir.file("target")) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

}  // namespace testsupport
