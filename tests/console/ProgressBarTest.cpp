/*
 * Drives the progress bar with a hand-set clock and compares the exact text it prints. Each
 * advance draws the state before its step, if enough time has passed since the last drawing, and
 * ends with a carriage return so that the next one overwrites it. finish draws once more and ends
 * the line.
 */
#include "console/ProgressBar.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

std::string bar(int dots, int blanks, const char* rest) {
  return "[" + std::string(dots, '.') + std::string(blanks, ' ') + rest;
}

}  // namespace

TEST(ProgressBar, ThreeSlowStepsShowZeroTenAndTwentyCells) {
  // The clock starts at 100 but the bar shows 0.0: it prints time since its construction, so the
  // clock must be set first.
  fakeNow = 100.0;
  testsupport::CaptureStdout capture;
  ProgressBar progress(20, 3, "Loop", fakeClock);
  for (int i = 0; i < 3; ++i) {
    progress.advance();
    fakeNow += 0.25;
  }
  progress.finish();
  // Cells are step / (total - 1) * 20, here 0, 10 and 20. 0.25 prints as 0.2 and 0.75 as 0.8,
  // since exact ties round to the even digit.
  EXPECT_EQ(capture.take(), bar(0, 20, "] Loop: 0.0 (s)\r") + bar(10, 10, "] Loop: 0.2 (s)\r") +
                                bar(20, 0, "] Loop: 0.5 (s)\r") + bar(20, 0, "] Loop: 0.8 (s)\n"));
}

TEST(ProgressBar, DrawsAtMostOncePerTenthOfASecond) {
  fakeNow = 5.0;
  testsupport::CaptureStdout capture;
  ProgressBar progress(20, 1000, "Fast", fakeClock);
  // All 1000 steps take 0.01 seconds together, so only the first is drawn.
  for (int i = 0; i < 1000; ++i) {
    progress.advance();
    fakeNow += 0.00001;
  }
  EXPECT_EQ(capture.take(), bar(0, 20, "] Fast: 0.0 (s)\r"));
}

TEST(ProgressBar, TotalsOfZeroAndOneAndOverruns) {
  fakeNow = 0.0;
  {
    testsupport::CaptureStdout capture;
    ProgressBar zero(20, 0, "Zero", fakeClock);
    for (int i = 0; i < 3; ++i) {
      zero.advance();
      fakeNow += 0.2;
    }
    // A total of zero stays at no cells.
    EXPECT_EQ(capture.take(), bar(0, 20, "] Zero: 0.0 (s)\r") + bar(0, 20, "] Zero: 0.2 (s)\r") +
                                  bar(0, 20, "] Zero: 0.4 (s)\r"));
  }
  {
    fakeNow = 0.0;
    testsupport::CaptureStdout capture;
    ProgressBar one(20, 1, "One", fakeClock);
    one.advance();
    EXPECT_EQ(capture.take(), bar(20, 0, "] One: 0.0 (s)\r"));
  }
  {
    fakeNow = 0.0;
    testsupport::CaptureStdout capture;
    ProgressBar over(20, 2, "Over", fakeClock);
    for (int i = 0; i < 3; ++i) {
      over.advance();
      fakeNow += 0.2;
    }
    // The third step of two gives 40 dots in a bar of 20, with no blanks.
    EXPECT_EQ(capture.take(), bar(0, 20, "] Over: 0.0 (s)\r") + bar(20, 0, "] Over: 0.2 (s)\r") +
                                  bar(40, 0, "] Over: 0.4 (s)\r"));
  }
}
