/*
 * Draws a text bar that overwrites itself on one console line. Construction starts the clock,
 * advance() is called once per loop step, and finish() ends the line. The header text is kept by
 * pointer, so it must outlive the bar.
 */
#include "console/ProgressBar.h"

#include <cstdio>

#include "platform/Platform.h"

ProgressBar::ProgressBar(int bins_, std::uint64_t total_, const char* header_)
    : ProgressBar(bins_, total_, header_, &platform::wallClockSeconds) {}

ProgressBar::ProgressBar(int bins_, std::uint64_t total_, const char* header_, Clock clock_)
    : bins(bins_), total(total_), header(header_), clock(clock_), startSeconds(clock_()) {}

void ProgressBar::advance() {
  // Cells of the steps completed so far; a one-step loop has no step count to
  // divide by and shows a full bar.
  int cells;
  if (total == 1) {
    cells = bins;
  } else {
    const std::uint64_t wideBins = static_cast<std::uint64_t>(static_cast<std::int64_t>(bins));
    // Multiplying first keeps the fraction: with 20 bins and total 101, index 50 gives 20 * 50 /
    // 100 = 10 cells.
    cells = static_cast<int>(wideBins * index / (total - 1));
  }
  const double elapsed = clock() - startSeconds;
  // Compares whole tenths; the initial -1.0 makes the first call draw.
  if (static_cast<long long>(lastShownSeconds * 10) != static_cast<long long>(elapsed * 10)) {
    std::fputc('[', stdout);
    for (int i = 0; i < cells; ++i) std::fputc('.', stdout);
    for (int i = cells < 0 ? 0 : cells; i < bins; ++i) std::fputc(' ', stdout);
    std::printf("] %s: %.1f (s)\r", header, elapsed);
    lastShownSeconds = elapsed;
  }
  ++index;
}

void ProgressBar::finish() {
  const double elapsed = clock() - startSeconds;
  std::fputc('[', stdout);
  for (int i = 0; i < bins; ++i) std::fputc('.', stdout);
  std::printf("] %s: %.1f (s)\n", header, elapsed);
}
