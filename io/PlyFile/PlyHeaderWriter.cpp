// Describing a file for writing and writing its header.
#include <cstdio>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"

namespace {

// Prints "<function>: can't find element '<name>'\n".
void reportMissingElement(const char* function, const char* name) {
  std::fprintf(stderr, "%s: can't find element '%s'\n", function, name);
}

// Every header write is checked, so that a stream that fails is reported as
// the item writers report it.
void checkPrinted(int printed) {
  // fprintf returns a negative number on failure, otherwise the count of characters written.
  if (printed < 0) {
    std::fprintf(stderr, "PLY ERROR: fprintf() failed -- aborting.\n");
    ply_fatal(1);
  }
}

void writeText(std::FILE* stream, const char* format, const char* text) {
  checkPrinted(std::fprintf(stream, format, text));
}

// Passing the text as an argument keeps a percent sign in it from being read as a conversion.
void writeText(std::FILE* stream, const char* text) { writeText(stream, "%s", text); }

}  // namespace

void ply_describe_property(PlyFile* plyFile, const char* elementName,
                           const PropertyDescription* property) {
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  // An unknown element is only reported here and the property dropped, whereas ply_element_count
  // and ply_elements_setup treat it as fatal.
  if (!element) {
    reportMissingElement("ply_describe_property", elementName);
    return;
  }
  // Flag 1 marks the property as part of the caller's record; properties parsed from a header
  // start with 0.
  ply_add_property(element, *property, 1);
}

void ply_element_count(PlyFile* plyFile, const char* elementName, int count) {
  ply_work_on(plyFile);
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  if (!element) {
    reportMissingElement("ply_element_count", elementName);
    ply_fatal(-1);
  }
  // The count must be set before ply_header_complete, which prints it.
  element->count = count;
}

void ply_store_comment(PlyFile* plyFile, const char* text) {
  // The text later becomes one header line, so it must not contain a line break.
  ply_append_text(&plyFile->comments, &plyFile->commentCount, text);
}

void ply_store_obj_info(PlyFile* plyFile, const char* text) {
  ply_append_text(&plyFile->objInfo, &plyFile->objInfoCount, text);
}

void ply_elements_setup(PlyFile* plyFile, const char* elementName) {
  ply_work_on(plyFile);
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  if (!element) {
    reportMissingElement("ply_elements_setup", elementName);
    ply_fatal(-1);
  }
  // The records written next belong to this element until another setup call changes it.
  plyFile->currentElement = element;
}

void write_scalar_type(std::FILE* stream, PlyScalarType code) {
  // The code indexes the word table below, so it is checked first.
  if (!ply_is_valid_type(code)) {
    std::fprintf(stderr, "write_scalar_type: bad data code = %d\n", code);
    ply_fatal(-1);
  }
  writeText(stream, ply_type_words[code]);
}

// Call this once all elements, counts, properties and texts are in place, since it prints them as
// they stand and the records follow directly.
void ply_header_complete(PlyFile* plyFile) {
  ply_work_on(plyFile);
  std::FILE* stream = plyFile->file;
  writeText(stream, "ply\n");
  switch (plyFile->format) {
    case PLY_ASCII: writeText(stream, "format ascii 1.0\n"); break;
    case PLY_BINARY_BE: writeText(stream, "format binary_big_endian 1.0\n"); break;
    case PLY_BINARY_LE: writeText(stream, "format binary_little_endian 1.0\n"); break;
    // The first header line has already been sent to the stream when a bad format is found.
    default:
      std::fprintf(stderr, "ply_header_complete: bad file type = %d\n", plyFile->format);
      ply_fatal(-1);
  }
  // Comments come out first and obj_info second, whatever order they were stored in.
  for (int i = 0; i < plyFile->commentCount; ++i)
    writeText(stream, "comment %s\n", plyFile->comments[i]);
  for (int i = 0; i < plyFile->objInfoCount; ++i)
    writeText(stream, "obj_info %s\n", plyFile->objInfo[i]);
  // Elements and properties keep the order of their arrays, which is the order a reader will
  // expect in the records.
  for (int e = 0; e < plyFile->elementCount; ++e) {
    const ElementDescription* element = plyFile->elements[e];
    checkPrinted(std::fprintf(stream, "element %s %d\n", element->name, element->count));
    for (int p = 0; p < element->propertyCount; ++p) {
      const PropertyDescription* property = element->properties[p];
      if (property->isList) {
        writeText(stream, "property list ");
        // The count type precedes the item type, as ply_parse_property_line expects: int items
        // with uchar counts give "property list uchar int" and then the name.
        write_scalar_type(stream, property->countFileType);
        writeText(stream, " ");
        write_scalar_type(stream, property->fileType);
      } else {
        writeText(stream, "property ");
        write_scalar_type(stream, property->fileType);
      }
      writeText(stream, " %s\n", property->name);
    }
  }
  writeText(stream, "end_header\n");
}
