// Mount points for tests of output files that sit on one (a bind-mounted
// file, a folder mounted read-only), made in a private mount namespace of a
// child process so that nothing outside it sees them. Making them needs the
// privilege to create mount namespaces (root outside a container, or a
// container allowed to); mountNamespacesAvailable says whether this process
// has it.
#ifndef VELMORA_TESTS_SUPPORT_MOUNTNAMESPACE_H
#define VELMORA_TESTS_SUPPORT_MOUNTNAMESPACE_H

#include <string>

namespace testsupport {

// True when a child of this process can enter a private mount namespace and
// bind-mount a file there (tried in a child).
bool mountNamespacesAvailable();

// In the calling process (a child about to run the program): a mount
// namespace of its own whose mounts do not propagate out.
bool enterPrivateMountNamespace();

// Mounts `source` (a file or a folder) on `target`, read-only when asked.
bool bindMount(const std::string& source, const std::string& target, bool readOnly = false);

}  // namespace testsupport

#endif
