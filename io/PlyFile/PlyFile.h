// The PLY library: free functions over the plain records of PlyRecords.h.
//
// Writing: ply_open_output, then per element ply_element_count and
// ply_describe_property, ply_store_comment / ply_store_obj_info, then
// ply_header_complete, then per element in header order ply_elements_setup
// followed by exactly `count` calls of ply_write_record, then
// ply_dispose_file.
//
// Reading: ply_open_input (the header is parsed and the stream stands at the
// first record), then per element in header order either its property
// requests (ply_request_property) followed by exactly `count` calls of
// ply_get_element, or one ply_get_other_element; then ply_dispose_file.
//
// Fatal errors print their message on standard error and end the process
// (see PlyFatal.h).
#ifndef VELMORA_IO_PLYFILE_PLYFILE_H
#define VELMORA_IO_PLYFILE_PLYFILE_H

#include <cstdio>
#include <string>

#include "io/PlyFile/PlyLineReader.h"
#include "io/PlyFile/PlyRecords.h"
#include "io/PlyFile/PlyTypes.h"

// ---- Opening and closing ----

// The name of the file the library opens for a name: the name as it is when
// it ends in ".ply" in any mix of case (".PLY", ".Ply"), or when it names an
// existing file that is neither a regular file nor a folder (a device such
// as /dev/null, a pipe); else the name with ".ply" appended. The caller
// frees the result.
char* ply_make_file_name(const char* fileName);

// The same as a string: the name of the file the library opens for a name.
std::string ply_file_name(const std::string& fileName);

// Creates the file (binary writing) and starts a record for it; null, with
// no message, when the file cannot be created. Stores 1.0 in *version.
PlyFile* ply_open_output(const char* fileName, int elementCount, const char* const* elementNames,
                         PlyFormat format, float* version);

// Starts a record for writing on an open stream: one element per name,
// format 4 replaced by the host's binary order. Null for a null stream.
PlyFile* ply_start_output(std::FILE* stream, int elementCount, const char* const* elementNames,
                          PlyFormat format);

// Like ply_open_output on a stream the caller opened for binary writing and
// has not used: the record gives it the library's large buffer and closes it
// in ply_dispose_file. Null for a null stream.
PlyFile* ply_open_output_stream(std::FILE* stream, int elementCount, const char* const* elementNames,
                                PlyFormat format);

// Opens the file (binary reading) and parses its header; null, with no
// message, when it cannot be opened or is not a PLY file.
PlyFile* ply_open_input(const char* fileName, int* elementCount, char*** elementNames);

// Why the last ply_open_input or ply_parse_header that returned null did:
// the system's reason when the file could not be opened, else what is wrong
// with its header ("its first line is not \"ply\"", ...). Valid until the
// next of those calls.
const char* ply_open_failure_reason();

// Reads the header from the stream. Returns the record, the element count
// and a new array of copies of the element names (free them with
// ply_release_names), or null when the stream is not a PLY file (the stream
// is left open). A negative record count, or more records than the rest of
// the file can hold, ends the process.
PlyFile* ply_parse_header(std::FILE* stream, int* elementCount, char*** elementNames);

// Closes the stream and releases the record and everything it owns. A
// stream that fails to close (data that could not be written) ends the
// process.
void ply_dispose_file(PlyFile* plyFile);

// Releases a name array from ply_parse_header or ply_open_input.
void ply_release_names(char** names, int count);

// ---- Describing a file for writing ----

void ply_describe_property(PlyFile* plyFile, const char* elementName,
                           const PropertyDescription* property);
void ply_element_count(PlyFile* plyFile, const char* elementName, int count);
void ply_store_comment(PlyFile* plyFile, const char* text);
void ply_store_obj_info(PlyFile* plyFile, const char* text);
void ply_header_complete(PlyFile* plyFile);
void ply_elements_setup(PlyFile* plyFile, const char* elementName);

// ---- Header contents ----

// New copies of the element's properties (free them with
// ply_release_properties) with its record and property counts, or null when
// the file has no such element.
PropertyDescription** ply_query_element(PlyFile* plyFile, const char* elementName,
                                        int* recordCount, int* propertyCount);
void ply_release_properties(PropertyDescription** properties, int count);

// The first element of that exact name, or null.
ElementDescription* ply_lookup_element(PlyFile* plyFile, const char* name);

// The index of the element's first property of that exact name, or -1.
int ply_find_property(const ElementDescription* element, const char* name);

// ---- Records ----

// Asks for a property of an element to be read into the caller's records;
// 1 when the element has it, else 0. Makes the element current. A property
// that is a list in the file but not in the request, or the other way
// round, ends the process.
int ply_request_property(PlyFile* plyFile, const char* elementName,
                         const PropertyDescription* request);

// Reads the next record of the current element into the caller's record.
void ply_get_element(PlyFile* plyFile, void* record);

// Keeps the unrequested properties of an element in an extra block whose
// pointer each record read gets at `extraOffset`. Null, with a message, for
// an unknown element. Release the result with ply_release_other_properties.
ExtraProperties* ply_get_other_properties(PlyFile* plyFile, const char* elementName,
                                          int extraOffset);
void ply_release_other_properties(ExtraProperties* extra);

// Reads every record of an element whole and keeps it in the file's list of
// extra elements, which it returns.
ExtraElementList* ply_get_other_element(PlyFile* plyFile, const char* elementName,
                                        int recordCount);

// Writes one record of the current element from the caller's record.
void ply_write_record(PlyFile* plyFile, const void* record);

// ---- Internal operations ----

void ply_parse_element_line(PlyFile* plyFile, char** words, int wordCount);
void ply_parse_property_line(ElementDescription* element, char** words, int wordCount);
void write_scalar_type(std::FILE* stream, PlyScalarType code);
void ply_layout_extra_properties(PlyFile* plyFile);
void ply_get_element_ascii(PlyFile* plyFile, void* record);
void ply_get_element_binary(PlyFile* plyFile, void* record);

#endif
