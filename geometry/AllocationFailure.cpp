/*
 * Reports a failed allocation and exits with status 1, either called directly or through the
 * terminate handler installed here.
 */
#include "geometry/AllocationFailure.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

void failAllocation(const char* message) {
  std::fputs(message, stderr);
  std::exit(1);
}

void failAllocation(const char* what, std::size_t count, std::size_t elementSize) {
  std::fprintf(stderr, "Failed to allocate %s of %zu elements of %zu bytes\n", what, count, elementSize);
  std::exit(1);
}

namespace {

[[noreturn]] void terminateOnFailure() {
  // Null when terminate was called with no exception being handled; that case goes straight to
  // abort.
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      // Rethrowing lets the catch clauses tell the exception's type.
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      failAllocation(kAllocationFailedMessage);
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void exitOnTerminatingAllocationFailure() { std::set_terminate(terminateOnFailure); }
