// The end of the process when memory the program cannot do without is not
// available: the message goes to standard error and the process exits with
// status 1 (through exit, so the at-exit clean-ups run). Every part of the
// program that checks an allocation ends this way.
#ifndef VELMORA_GEOMETRY_ALLOCATIONFAILURE_H
#define VELMORA_GEOMETRY_ALLOCATIONFAILURE_H

#include <cstddef>

// The message of a failure that nothing more specific describes.
inline constexpr const char* kAllocationFailedMessage = "Failed to allocate memory\n";

[[noreturn]] void failAllocation(const char* message);

// "Failed to allocate <what> of <count> elements of <elementSize> bytes".
[[noreturn]] void failAllocation(const char* what, std::size_t count, std::size_t elementSize);

// Makes a std::bad_alloc that ends the process through std::terminate (one
// that leaves a noexcept function, or is not caught) end it as failAllocation
// with the general message does; any other termination aborts as before.
void exitOnTerminatingAllocationFailure();

#endif
