// The progress bar of one long loop, drawn only when the `progress` option
// is on: created before the loop with its step count and header, advanced at
// the start of every step and finished after the loop.
#ifndef VELMORA_IO_LOOPPROGRESS_H
#define VELMORA_IO_LOOPPROGRESS_H

#include <cstdint>
#include <memory>

#include "console/OptionTable.h"
#include "console/ProgressBar.h"

class LoopProgress {
 public:
  LoopProgress(std::uint64_t steps, const char* header) {
    if (options::progress.isSet) bar = std::make_unique<ProgressBar>(20, steps, header);
  }

  void advance() {
    if (bar) bar->advance();
  }

  // Draws the final line and deletes the bar.
  void finish() {
    if (bar) bar->finish();
    bar.reset();
  }

 private:
  std::unique_ptr<ProgressBar> bar;
};

#endif
