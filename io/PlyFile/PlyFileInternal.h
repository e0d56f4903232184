// Helpers shared by the library's own source files: making and releasing
// records, and growing their element, property and text lists.
#ifndef VELMORA_IO_PLYFILE_PLYFILEINTERNAL_H
#define VELMORA_IO_PLYFILE_PLYFILEINTERNAL_H

#include <cstdio>

#include "io/PlyFile/PlyRecords.h"

// A record on the stream with no elements, comments or obj_info; sets the
// host byte order and checks the type sizes first.
PlyFile* ply_new_file(std::FILE* stream);

// Releases the record and everything it owns, but leaves the stream open.
void ply_release_file(PlyFile* plyFile);

// Makes the file the one that fatal messages name (see PlyFatal.h); called
// by every operation that works on a file and can fail.
void ply_work_on(const PlyFile* plyFile);

// Reads the header into a new record (see ply_parse_header); on a malformed
// header releases the record and returns false. A fatal error on the way
// releases the record before it leaves.
bool ply_read_header(PlyFile* plyFile, int* elementCount, char*** elementNames);

// Sets the reason ply_open_failure_reason gives (a constant text).
void ply_set_open_failure_reason(const char* reason);

// Appends an element with a copy of the name, the record count and no
// properties.
ElementDescription* ply_add_element(PlyFile* plyFile, const char* name, int count);

// Appends a copy of the property (name copied) with the given stored flag.
void ply_add_property(ElementDescription* element, const PropertyDescription& property,
                      char storedFlag);

// A new copy of a property with its name copied, and its release.
PropertyDescription* ply_copy_property(const PropertyDescription& property);
void ply_release_property(PropertyDescription* property);

// Appends a copy of the text to a text list.
void ply_append_text(char*** texts, int* count, const char* text);

#endif
