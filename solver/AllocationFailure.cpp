/*
 * Turns a failed allocation into a message and process exit.
 */
#include "solver/AllocationFailure.h"

#include <cstdio>
#include <cstdlib>

void exitOnAllocationFailure(const char* what, std::size_t count, std::size_t elementSize) {
  std::fprintf(stderr, "Failed to allocate %s of %zu elements of %zu bytes\n", what, count, elementSize);
  // Skips the destructors of live stack objects.
  std::exit(1);
}
