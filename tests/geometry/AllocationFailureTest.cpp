#include "geometry/AllocationFailure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void throwOne(bool allocation) {
  if (allocation) throw std::bad_alloc();
  throw std::runtime_error("not an allocation");
}

// Called through a pointer, so that the compiler cannot see the throw.
void (*volatile thrower)(bool) = throwOne;

void throwsThroughNoexcept(bool allocation) noexcept { thrower(allocation); }

}  // namespace

TEST(AllocationFailureDeathTest, EveryFormEndsWithItsMessageAndStatusOne) {
  EXPECT_EXIT(failAllocation(kAllocationFailedMessage), ::testing::ExitedWithCode(1), "^Failed to allocate memory\n$");
  EXPECT_EXIT(failAllocation("a dense vector", 12, 24), ::testing::ExitedWithCode(1),
              "^Failed to allocate a dense vector of 12 elements of 24 bytes\n$");
}

// A std::bad_alloc that ends the process through std::terminate exits with
// the general message and status 1; any other exception still aborts.
TEST(AllocationFailureDeathTest, ATerminatingBadAllocExitsWithStatusOne) {
  EXPECT_EXIT(
      {
        exitOnTerminatingAllocationFailure();
        throwsThroughNoexcept(true);
      },
      ::testing::ExitedWithCode(1), "^Failed to allocate memory\n$");
  EXPECT_EXIT(
      {
        exitOnTerminatingAllocationFailure();
        throwsThroughNoexcept(false);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}
