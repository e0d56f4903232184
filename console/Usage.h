// The usage text shown when a required option is missing.
#ifndef VELMORA_CONSOLE_USAGE_H
#define VELMORA_CONSOLE_USAGE_H

// Prints the usage text on standard output, with the program path as given
// and the current values of the options it lists.
void printUsage(const char* programPath);

#endif
