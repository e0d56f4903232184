/*
 * Reports a failed item read or write on standard error and ends through ply_fatal with status 1,
 * so handlers still run.
 */
#include "io/PlyFile/PlyItems.h"

namespace ply_detail {

void freadFailed() {
  std::fprintf(stderr, "PLY ERROR: fread() failed -- aborting.\n");
  ply_fatal(1);
}

void fwriteFailed() {
  std::fprintf(stderr, "PLY ERROR: fwrite() failed -- aborting.\n");
  ply_fatal(1);
}

void fprintfFailed() {
  std::fprintf(stderr, "PLY ERROR: fprintf() failed -- aborting.\n");
  ply_fatal(1);
}

}  // namespace ply_detail
