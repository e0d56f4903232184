// A small PLY reader for tests, independent of the program's own PLY
// library: reads a whole file (ASCII or binary of either byte order, both
// sets of type words) into memory, so tests can check files the program
// writes and files the fixture writer makes.
#ifndef VELMORA_TESTS_SUPPORT_PLYFIXTUREREADER_H
#define VELMORA_TESTS_SUPPORT_PLYFIXTUREREADER_H

#include <string>
#include <vector>

#include "support/PlyFixtureWriter.h"

namespace fixture {

struct PlyTable {
  struct Property {
    std::string name;
    PlyType type = PlyType::Float;
    bool isList = false;
    PlyType countType = PlyType::UChar;
    std::string typeText;       // the type word(s) as written, "float" or "list uchar int"
    std::vector<double> values; // all items of all records, in record order
    std::vector<size_t> starts; // lists: record k's items are values[starts[k] .. starts[k + 1])
  };
  struct Element {
    std::string name;
    long long count = 0;
    std::vector<Property> properties;

    // Throw std::out_of_range for an unknown property or record.
    const Property& property(const std::string& name) const;
    bool has(const std::string& name) const;
    double value(long long record, const std::string& name) const;
    std::vector<double> list(long long record, const std::string& name) const;
  };

  PlyStorage storage = PlyStorage::Ascii;
  std::string version;
  std::vector<std::string> comments;  // text after "comment "
  std::vector<std::string> objInfo;   // text after "obj_info "
  std::vector<Element> elements;
  std::string headerText;             // from "ply" to "end_header\n" inclusive

  // Throws std::out_of_range for an unknown element.
  const Element& element(const std::string& name) const;
  bool has(const std::string& name) const;
};

// Throws std::runtime_error naming the path and the fault for a file that
// cannot be read or is not a well-formed PLY file (unknown type word, short
// data, bad number, missing end_header, trailing bytes in a binary file).
PlyTable readPlyTable(const std::string& path);

}  // namespace fixture

#endif
