// Reading the scan list and the transform list: plain text files of file
// names separated by any white space.
#ifndef VELMORA_APP_NAMELIST_H
#define VELMORA_APP_NAMELIST_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Reads the names of the list at path from the open stream, which it closes.
// A name is a maximal run of non-white-space characters, kept whole; a UTF-8
// byte-order mark at the start of the file is skipped. The
// list is counted on a first pass, then the file is reopened and read again;
// when it cannot be reopened, or a read fails before the end of the file (as
// for a folder), there is no list.
std::optional<std::vector<std::string>> readNameList(const std::string& path, std::FILE* stream);

// True when the file's first line is "ply" (after a byte-order mark, before
// a line feed or a carriage return and line feed): a PLY file given where a
// list of names belongs.
bool listIsPlyFile(const std::string& path);

#endif
