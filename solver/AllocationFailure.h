// The end of the process when the heap cannot give the solver a block.
#ifndef VELMORA_SOLVER_ALLOCATIONFAILURE_H
#define VELMORA_SOLVER_ALLOCATIONFAILURE_H

#include <cstddef>

// Writes which block could not be had to standard error and ends the process
// with status 1.
[[noreturn]] void exitOnAllocationFailure(const char* what, std::size_t count, std::size_t elementSize);

#endif
