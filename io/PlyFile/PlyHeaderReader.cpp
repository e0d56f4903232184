// Reading a PLY header: the format line, element and property declarations,
// comments and obj_info texts, up to "end_header".
#include <cstdio>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyMemory.h"
#include "io/PlyFile/PlyStream.h"
#include "platform/Platform.h"

namespace {

const char* openFailureReason = "";

// Records why the header is refused; returns false for the caller to pass on.
bool refuse(const char* reason) {
  openFailureReason = reason;
  return false;
}

// Where the text of a "comment" or "obj_info" line starts in the line copy:
// after the keyword and one separator; empty for a shorter line.
const char* textAfterKeyword(const char* line) {
  constexpr std::size_t keywordAndSeparator = 8;
  if (std::strlen(line) <= keywordAndSeparator) return "";
  return line + keywordAndSeparator;
}

// The fewest bytes one record of the element can take in the file: one (its
// line) in ASCII; the sizes of its scalars and list counts in binary. A
// binary record without such items (no properties, or only ones of unknown
// type, which cannot be read) is counted as one byte, so that no record
// count goes unbounded.
long long minimumRecordBytes(const ElementDescription* element, PlyFormat format) {
  if (format == PLY_ASCII) return 1;
  long long bytes = 0;
  for (int i = 0; i < element->propertyCount; ++i) {
    const PropertyDescription* property = element->properties[i];
    bytes += ply_type_size(property->isList ? property->countFileType : property->fileType);
  }
  return bytes > 0 ? bytes : 1;
}

// Checks the declared record counts against the bytes that follow the
// header, before a caller sizes anything by them. On failure prints the
// message into `message` and returns false.
bool recordCountsFit(const PlyFile* plyFile, long long bytesLeft, char* message,
                     std::size_t messageSize) {
  for (int i = 0; i < plyFile->elementCount; ++i) {
    const ElementDescription* element = plyFile->elements[i];
    if (element->count < 0) {
      std::snprintf(message, messageSize,
                    "ply_parse_header: element '%s' has a negative record count (%d)\n",
                    element->name, element->count);
      return false;
    }
  }
  if (bytesLeft < 0) return true;  // the stream cannot tell its size
  long long room = bytesLeft;
  for (int i = 0; i < plyFile->elementCount; ++i) {
    const ElementDescription* element = plyFile->elements[i];
    const long long recordBytes = minimumRecordBytes(element, plyFile->format);
    if (element->count > room / recordBytes) {
      std::snprintf(message, messageSize,
                    "ply_parse_header: element '%s' declares %d records, more than the "
                    "rest of the file can hold\n",
                    element->name, element->count);
      return false;
    }
    room -= element->count * recordBytes;
  }
  return true;
}

// Reads the format line; false when it is malformed.
bool parseFormatLine(PlyFile* plyFile, char** words, int wordCount) {
  if (wordCount != 3) return refuse("its \"format\" line does not have three words");
  if (std::strcmp(words[1], "ascii") == 0) {
    plyFile->format = PLY_ASCII;
  } else if (std::strcmp(words[1], "binary_big_endian") == 0) {
    plyFile->format = PLY_BINARY_BE;
  } else if (std::strcmp(words[1], "binary_little_endian") == 0) {
    plyFile->format = PLY_BINARY_LE;
  } else {
    return refuse("its \"format\" line names no storage format of ascii, binary_big_endian and "
                  "binary_little_endian");
  }
  plyFile->version = static_cast<float>(platform::atof(words[2]));
  return true;
}

// Reads the header lines after the first; false when the stream is not a
// well-formed PLY header.
bool parseHeaderLines(PlyFile* plyFile, std::FILE* stream, char** words, int wordCount,
                      char* line) {
  while (words) {
    const char* keyword = wordCount > 0 ? words[0] : "";
    if (std::strcmp(keyword, "format") == 0) {
      if (!parseFormatLine(plyFile, words, wordCount)) return false;
    } else if (std::strcmp(keyword, "element") == 0) {
      if (wordCount < 3) return refuse("an \"element\" line has fewer than three words");
      ply_parse_element_line(plyFile, words, wordCount);
    } else if (std::strcmp(keyword, "property") == 0) {
      const bool isList = wordCount >= 2 && std::strcmp(words[1], "list") == 0;
      if (plyFile->elementCount == 0) return refuse("a \"property\" line comes before any \"element\" line");
      if (wordCount < (isList ? 5 : 3)) return refuse("a \"property\" line has too few words");
      ply_parse_property_line(plyFile->elements[plyFile->elementCount - 1], words, wordCount);
    } else if (std::strcmp(keyword, "comment") == 0) {
      ply_store_comment(plyFile, textAfterKeyword(line));
    } else if (std::strcmp(keyword, "obj_info") == 0) {
      const char* text = textAfterKeyword(line);
      while (*text == ' ' || *text == '\t') ++text;
      ply_store_obj_info(plyFile, text);
    } else if (std::strcmp(keyword, "end_header") == 0) {
      return true;
    }
    words = ply_read_line_words(stream, &wordCount, &line);
  }
  return true;  // the stream ended before "end_header": keep what was read
}

}  // namespace

void ply_parse_element_line(PlyFile* plyFile, char** words, int /*wordCount*/) {
  ply_add_element(plyFile, words[1], platform::atoi(words[2]));
}

void ply_parse_property_line(ElementDescription* element, char** words, int /*wordCount*/) {
  PropertyDescription property{};
  if (std::strcmp(words[1], "list") == 0) {
    property.countFileType = ply_type_from_name(words[2]);
    property.fileType = ply_type_from_name(words[3]);
    property.name = words[4];
    property.isList = 1;
  } else {
    property.fileType = ply_type_from_name(words[1]);
    property.name = words[2];
    property.isList = 0;
  }
  ply_add_property(element, property, 0);
}

namespace {

// The header read into the record; false when the stream is not a PLY file.
bool readHeader(PlyFile* plyFile, int* elementCount, char*** elementNames) {
  std::FILE* stream = plyFile->file;
  int wordCount = 0;
  char* line = nullptr;
  char** words = ply_read_line_words(stream, &wordCount, &line);
  if (!words) return refuse("the file is empty");
  if (wordCount == 0 || std::strcmp(words[0], "ply") != 0) return refuse("its first line is not \"ply\"");
  if (!parseHeaderLines(plyFile, stream, words, wordCount, line)) return false;
  if (plyFile->format == 0) return refuse("its header has no \"format\" line");
  char message[512];
  if (!recordCountsFit(plyFile, ply_stream_bytes_left(stream), message, sizeof message)) {
    std::fputs(message, stderr);
    ply_fatal(-1);
  }
  if (elementCount) *elementCount = plyFile->elementCount;
  if (elementNames) {
    char** names = static_cast<char**>(
        PLY_ALLOC(sizeof(char*) * (plyFile->elementCount ? plyFile->elementCount : 1)));
    for (int i = 0; i < plyFile->elementCount; ++i)
      names[i] = PLY_COPY_TEXT(plyFile->elements[i]->name);
    *elementNames = names;
  }
  return true;
}

}  // namespace

void ply_set_open_failure_reason(const char* reason) { openFailureReason = reason; }

const char* ply_open_failure_reason() { return openFailureReason; }

bool ply_read_header(PlyFile* plyFile, int* elementCount, char*** elementNames) {
  ply_work_on(plyFile);
  bool ok = false;
  try {
    ok = readHeader(plyFile, elementCount, elementNames);
  } catch (...) {
    ply_release_file(plyFile);
    throw;
  }
  if (!ok) ply_release_file(plyFile);
  return ok;
}

PlyFile* ply_parse_header(std::FILE* stream, int* elementCount, char*** elementNames) {
  if (!stream) return nullptr;
  PlyFile* plyFile = ply_new_file(stream);
  return ply_read_header(plyFile, elementCount, elementNames) ? plyFile : nullptr;
}
