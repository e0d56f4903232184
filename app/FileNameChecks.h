// The check that the mesh names given on the command line name a file at all.
#ifndef VELMORA_APP_FILENAMECHECKS_H
#define VELMORA_APP_FILENAMECHECKS_H

// False, with "Unsupported --%s \"%s\": a file name must not be empty\n" on
// standard error, when --in or --out is empty or ends in '/': ".ply" would
// then be appended to nothing, making a hidden ".ply" of the folder.
bool meshNamesGiven();

#endif
