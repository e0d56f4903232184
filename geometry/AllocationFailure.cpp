#include "geometry/AllocationFailure.h"

#include <cstdio>
#include <cstdlib>

void failAllocation(const char* message) {
  std::fputs(message, stderr);
  std::exit(1);
}
