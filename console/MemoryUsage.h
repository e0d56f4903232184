// Memory in use by the process, and the peak figure of each build.
#ifndef VELMORA_CONSOLE_MEMORYUSAGE_H
#define VELMORA_CONSOLE_MEMORYUSAGE_H

#include <cstdint>

// Bytes of committed private memory of the process now.
std::int64_t committedPrivateBytes();

// The largest memory reading (MB) of one build (basis degree, real type),
// 0 at process start; each build raises only its own.
template <int Degree, class Real>
double& peakMemoryMB() {
  static double peak = 0.0;
  return peak;
}

// One memory reading in MB (bytes / 2^20); raises the build's peak figure
// when the reading is larger, and returns the reading.
template <int Degree, class Real>
double measureMemoryMB() {
  const double megabytes =
      static_cast<double>(static_cast<std::uint64_t>(committedPrivateBytes())) * (1.0 / 1048576.0);
  double& peak = peakMemoryMB<Degree, Real>();
  if (peak < megabytes) peak = megabytes;
  return megabytes;
}

#endif
