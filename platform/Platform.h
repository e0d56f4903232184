// Platform services the program needs from its host: the wall clock, the
// committed private memory of the process, the run time's 15-bit random
// generator, and number conversions with the results of the original run
// time (saturating text-to-integer, x86 truncation of doubles).
//
// Everything host-specific lives in this folder (here, and the file services
// of FileSystem.h, OutputPlan.h, TemporaryOutputFile.h and the signal
// handling of PendingRemoval.h); the rest of the code calls only these
// functions.
#ifndef VELMORA_PLATFORM_PLATFORM_H
#define VELMORA_PLATFORM_PLATFORM_H

#include <cstdint>

namespace platform {

// Seconds with millisecond resolution (whole seconds + milliseconds / 1000.0)
// from a monotonic clock. Only differences of two readings are meaningful.
double wallClockSeconds();

// Bytes of memory the process has committed for its private use.
std::int64_t committedPrivateBytes();

// The run time's random generator: values 0..RAND_MAX_15 from a linear
// congruential sequence, the same on every host.
constexpr int RAND_MAX_15 = 0x7FFF;
void srand(std::uint32_t seed);
int rand();

// Decimal text to 32-bit integer as `atoi` reads it (leading white space and
// a sign accepted, stops at the first non-digit, no digits give 0); values
// beyond the 32-bit range saturate at its limits.
std::int32_t atoi(const char* text);

// Text to double as `atof` reads it (no number gives 0).
double atof(const char* text);

// Whole-text conversions: true only when the text is one number and nothing
// else (no white space around it, no characters left over).
// A decimal integer with an optional sign; the value saturates at the 32-bit
// limits as atoi's does, and `inRange` tells whether it had to.
bool parseWholeInt32(const char* text, std::int32_t& value, bool& inRange);
// A number as strtod reads it in the C locale (decimal or hexadecimal, "inf",
// "nan"); a value beyond the double range gives an infinity.
bool parseWholeDouble(const char* text, double& value);

// Truncation toward zero of a double to a 32- or 64-bit signed integer,
// defined for every input: NaN or a value outside the target range gives the
// x86 "integer indefinite" value (the most negative integer of the width).
std::int32_t truncateToInt32(double value);
std::int64_t truncateToInt64(double value);

}  // namespace platform

#endif
