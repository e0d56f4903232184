/*
 * Checks the integer that the two global verbosity flags fold into, with a scoped object that
 * clears both after each combination.
 */
#include <gtest/gtest.h>

#include "app/RunSetup.h"
#include "console/OptionTable.h"

namespace {

// Sets the two verbosity flags for one case and restores them afterwards.
struct VerbosityCase {
  VerbosityCase(bool verbose, bool full) {
    options::verbose.isSet = verbose;
    options::fullVerbose.isSet = full;
  }
  ~VerbosityCase() { options::verbose.isSet = options::fullVerbose.isSet = false; }
};

}  // namespace

TEST(FoldVerbosity, FlagsOfEachCombination) {
  struct Case { bool verbose, full; int flags; };
  for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 3}, Case{true, true, 3}}) {
    VerbosityCase set(c.verbose, c.full);
    EXPECT_EQ(foldVerbosity(), c.flags);
    // Read after the fold: for {false, true} the call itself must have switched the plain flag on.
    EXPECT_EQ(options::verbose.isSet, c.verbose || c.full);
  }
}
