// The end of the process when memory the program cannot do without is not
// available: the message goes to standard error and the process exits with
// status 1.
#ifndef VELMORA_GEOMETRY_ALLOCATIONFAILURE_H
#define VELMORA_GEOMETRY_ALLOCATIONFAILURE_H

[[noreturn]] void failAllocation(const char* message);

#endif
