// Checks of the output file made before the run does any work: that it can
// be created, and that writing it destroys none of the run's inputs.
#ifndef VELMORA_APP_OUTPUTCHECKS_H
#define VELMORA_APP_OUTPUTCHECKS_H

#include "app/RunSetup.h"

// Before any file is read: the output (--out, completed as the PLY library
// completes names) can be written: it is not a folder or a file that cannot
// be written, a new file's folder exists and takes new files, and its
// temporary file can be created (it is, and removed again). Prints the
// reason on standard error and returns false otherwise.
bool outputCanBeCreated();

// After the lists are read: the output is not the same file (device and
// inode, whatever the spelling) as the input mesh, a scan, a transform file,
// the scan list or the transform list. Prints a message naming both and
// returns false otherwise.
bool outputOverwritesNoInput(const RunSetup& setup);

#endif
