// The plain records of an open PLY file: the file itself, its elements and
// their properties, and the blocks that keep the properties and elements a
// caller does not read into its own records.
#ifndef VELMORA_IO_PLYFILE_PLYRECORDS_H
#define VELMORA_IO_PLYFILE_PLYRECORDS_H

#include <cstdint>
#include <cstdio>

#include "io/PlyFile/PlyTypes.h"

// One property of an element; also the row type of the callers' request and
// description tables. The file side (fileType, isList, countFileType) comes
// from the header; the memory side says where the value lives in the
// caller's record. For a list, `offset` holds a pointer to the item array.
struct PropertyDescription {
  const char* name;  // owned copy inside the library; a constant text in a table row
  PlyScalarType fileType;
  PlyScalarType memoryType;
  std::int32_t offset;
  std::int32_t isList;
  PlyScalarType countFileType;
  PlyScalarType countMemoryType;
  std::int32_t countOffset;
};

// One element (record type) of a file.
struct ElementDescription {
  char* name;
  std::int32_t count;  // number of records
  std::int32_t propertyCount;
  PropertyDescription** properties;
  // One byte per property: 1 when the caller's record holds it.
  char* storedFlags;
  // Byte offset in the caller's record of the pointer to the extra block, or -1.
  std::int32_t extraOffset;
  std::int32_t extraSize;
  // Records read so far, for the messages about a record.
  std::int32_t recordsRead;
};

// The properties of one element that the caller did not ask for, as laid
// out in the extra block.
struct ExtraProperties {
  char* name;
  std::int32_t size;
  std::int32_t propertyCount;
  PropertyDescription** properties;
};

// The holder of one record of an element read whole: its extra block.
struct ExtraRecordHolder {
  void* block;
};

// An element read whole and set aside.
struct ExtraElement {
  char* name;
  std::int32_t count;
  ExtraRecordHolder** records;
  ExtraProperties* extraProperties;
};

struct ExtraElementList {
  std::int32_t entryCount;
  ExtraElement* entries;
};

// One open file, for reading or for writing.
struct PlyFile {
  std::FILE* file;
  PlyFormat format;
  float version;
  std::int32_t elementCount;
  ElementDescription** elements;
  std::int32_t commentCount;
  char** comments;
  std::int32_t objInfoCount;
  char** objInfo;
  ElementDescription* currentElement;
  ExtraElementList* extraElements;
  // The stream's buffer when the library opened the file itself (owned;
  // released after the stream is closed), else null.
  char* streamBuffer;
  // The name the library opened the file by (owned), for its fatal
  // messages; null for a stream handed in by the caller.
  char* fileName;
};

#endif
