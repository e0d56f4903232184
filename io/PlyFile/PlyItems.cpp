/*
 * Prints which call failed and ends with status 1, passing on the system's reason for failed
 * writes.
 */
#include "io/PlyFile/PlyItems.h"

#include <cerrno>

namespace ply_detail {

void freadFailed() {
  std::fprintf(stderr, "PLY ERROR: fread() failed -- aborting.\n");
  ply_fatal(1);
}

void fwriteFailed() {
  // Saved first, because fprintf may change errno.
  const int error = errno;
  std::fprintf(stderr, "PLY ERROR: fwrite() failed -- aborting.\n");
  ply_fatal_because(1, error);
}

void fprintfFailed() {
  const int error = errno;
  std::fprintf(stderr, "PLY ERROR: fprintf() failed -- aborting.\n");
  ply_fatal_because(1, error);
}

}  // namespace ply_detail
