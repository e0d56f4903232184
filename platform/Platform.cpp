#include "platform/Platform.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

double wallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long milliseconds = now.tv_nsec / 1000000;
  return static_cast<double>(now.tv_sec) + static_cast<double>(milliseconds) / 1000.0;
}

// Committed private memory is the memory the process has been promised for
// its own use, whether or not it has touched it yet. The nearest Linux
// measure is the size of the private writable mappings, which is what the
// kernel charges against its commit limit: VmData (private writable
// non-stack mappings: heap, anonymous mmap, data segments) plus VmStk (the
// main stack). Resident sizes (VmRSS) count only touched pages, and VmSize
// also counts reserved, shared and read-only mappings, so neither fits.
std::int64_t committedPrivateBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  std::int64_t kilobytes = 0;
  while (std::fgets(line, sizeof line, status)) {
    long long value = 0;
    if (std::sscanf(line, "VmData: %lld kB", &value) == 1 ||
        std::sscanf(line, "VmStk: %lld kB", &value) == 1)
      kilobytes += value;
  }
  std::fclose(status);
  return kilobytes * 1024;
}

namespace {
std::uint32_t randomState = 1;
}

void srand(std::uint32_t seed) { randomState = seed; }

int rand() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

std::int32_t atoi(const char* text) {
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double atof(const char* text) { return std::strtod(text, nullptr); }

namespace {

bool startsANumber(const char* text) {
  return *text != '\0' && !std::isspace(static_cast<unsigned char>(*text));
}

}  // namespace

bool parseWholeInt32(const char* text, std::int32_t& value, bool& inRange) {
  if (!startsANumber(text)) return false;
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0') return false;
  inRange = errno != ERANGE && number >= INT32_MIN && number <= INT32_MAX;
  value = number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(number);
  return true;
}

bool parseWholeDouble(const char* text, double& value) {
  if (!startsANumber(text)) return false;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || *end != '\0') return false;
  value = number;
  return true;
}

std::int32_t truncateToInt32(double value) {
  // Every double in (-2^31 - 1, 2^31) truncates into range.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int64_t truncateToInt64(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

}  // namespace platform
