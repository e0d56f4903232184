// A one-line text progress bar of 20 cells with the elapsed time, drawn on
// standard output while a long loop runs.
#ifndef VELMORA_CONSOLE_PROGRESSBAR_H
#define VELMORA_CONSOLE_PROGRESSBAR_H

#include <cstdint>

class ProgressBar {
 public:
  using Clock = double (*)();

  ProgressBar(int bins, std::uint64_t total, const char* header);
  // The same with another clock (seconds as a double), for tests.
  ProgressBar(int bins, std::uint64_t total, const char* header, Clock clock);

  // One step of the loop: redraws the bar at most once per tenth of a second
  // of elapsed time, showing the steps completed before this call.
  void advance();
  // The final line, with every cell filled.
  void finish();

 private:
  int bins;
  std::uint64_t total;
  std::uint64_t index = 0;
  const char* header;
  Clock clock;
  double startSeconds;
  double lastShownSeconds = -1.0;
};

#endif
