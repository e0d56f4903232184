// A small writer of PLY files for the mesh reader tests, independent of the
// PLY library: elements with scalar and list properties, written as ASCII
// or as binary of either byte order.
#ifndef VELMORA_TESTS_IO_PLYFILEBUILDER_H
#define VELMORA_TESTS_IO_PLYFILEBUILDER_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace plybuild {

enum class Format { ascii, binaryBigEndian, binaryLittleEndian };

// A property: a scalar of `type`, or, with a `countType`, a list of `type`
// items.
struct Property {
  std::string type;
  std::string name;
  // Empty for a scalar; this is the test that tells the two kinds of property apart when writing.
  std::string countType;
};

inline Property scalar(const std::string& type, const std::string& name) { return {type, name, ""}; }
inline Property list(const std::string& countType, const std::string& type,
                     const std::string& name) {
  return {type, name, countType};
}

// One record: per property its value, or the items of its list.
using Record = std::vector<std::vector<double>>;

// Collects header lines, elements and records through chained calls, then writes them with
// bytes(). Records and declared counts go to the element added last, so element() must come first.
// Writing changes nothing in the builder, so one builder can give the same mesh in several
// formats.
class PlyBuilder {
 public:
  // Shares one list with comment(), so both kinds keep their call order and stand before the
  // elements, wherever in the chain they were added.
  PlyBuilder& objInfo(const std::string& text) {
    headerLines_.push_back("obj_info " + text);
    return *this;
  }
  PlyBuilder& comment(const std::string& text) {
    headerLines_.push_back("comment " + text);
    return *this;
  }
  PlyBuilder& element(const std::string& name, std::vector<Property> properties) {
    // The -1 means that no count was declared, and the number of records is used.
    elements_.push_back({name, std::move(properties), {}, -1});
    return *this;
  }
  PlyBuilder& record(Record values) {
    elements_.back().records.push_back(std::move(values));
    return *this;
  }
  // Declares the last element with this count instead of its record count.
  PlyBuilder& declaredCount(int count) {
    elements_.back().declaredCount = count;
    return *this;
  }

  std::string bytes(Format format) const {
    std::string out = "ply\nformat ";
    out += format == Format::ascii ? "ascii" : format == Format::binaryBigEndian
                                                   ? "binary_big_endian"
                                                   : "binary_little_endian";
    out += " 1.0\n";
    for (const std::string& line : headerLines_) out += line + "\n";
    for (const Element& e : elements_) {
      // A declared 0 counts as declared. Only the header follows this number: the body below still
      // writes every record that was added.
      const int count = e.declaredCount >= 0 ? e.declaredCount : static_cast<int>(e.records.size());
      out += "element " + e.name + " " + std::to_string(count) + "\n";
      for (const Property& p : e.properties) {
        if (p.countType.empty())
          out += "property " + p.type + " " + p.name + "\n";
        else
          out += "property list " + p.countType + " " + p.type + " " + p.name + "\n";
      }
    }
    out += "end_header\n";
    for (const Element& e : elements_) {
      for (const Record& r : e.records) {
        // A record needs one entry per property, in the same order. For a uchar scalar and a
        // uchar-counted int list, {{1}, {4, 5}} is written in ASCII as "1 2 4 5 ", with the list's
        // length before its items.
        if (r.size() != e.properties.size()) throw std::logic_error("record does not fit element");
        for (std::size_t i = 0; i < r.size(); ++i) {
          const Property& p = e.properties[i];
          if (!p.countType.empty()) put(out, format, p.countType, static_cast<double>(r[i].size()));
          for (const double v : r[i]) put(out, format, p.type, v);
        }
        if (format == Format::ascii) out += "\n";
      }
    }
    return out;
  }

 private:
  struct Element {
    std::string name;
    std::vector<Property> properties;
    std::vector<Record> records;
    int declaredCount;
  };

  // Copies the value's bytes as they lie in memory and reverses them for big endian, which relies
  // on a little-endian host. An int32 of 7 gives 07 00 00 00, or 00 00 00 07 reversed.
  template <class T>
  static void putBinary(std::string& out, Format format, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (format == Format::binaryBigEndian) std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
  }

  static void put(std::string& out, Format format, const std::string& type, double v) {
    const bool isFloat = type == "float" || type == "float32";
    const bool isDouble = type == "double" || type == "float64";
    if (format == Format::ascii) {
      // Nine digits for a float and seventeen for a double are enough to read back the same value.
      // A float is rounded to float first, so 0.1 is written as 0.100000001. Other types lose
      // their fraction, and each value ends in a blank that separates it from the next.
      char text[64];
      if (isFloat)
        std::snprintf(text, sizeof text, "%.9g ", static_cast<double>(static_cast<float>(v)));
      else if (isDouble)
        std::snprintf(text, sizeof text, "%.17g ", v);
      else
        std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(v));
      out += text;
      return;
    }
    // Binary only from here on. The value must lie in the range of the type named, since
    // converting an out-of-range double to an integer type is undefined.
    if (type == "char" || type == "int8") return putBinary(out, format, static_cast<std::int8_t>(v));
    if (type == "uchar" || type == "uint8") return putBinary(out, format, static_cast<std::uint8_t>(v));
    if (type == "short" || type == "int16") return putBinary(out, format, static_cast<std::int16_t>(v));
    if (type == "ushort" || type == "uint16")
      return putBinary(out, format, static_cast<std::uint16_t>(v));
    if (type == "int" || type == "int32") return putBinary(out, format, static_cast<std::int32_t>(v));
    if (type == "uint" || type == "uint32") return putBinary(out, format, static_cast<std::uint32_t>(v));
    if (isFloat) return putBinary(out, format, static_cast<float>(v));
    if (isDouble) return putBinary(out, format, v);
    // Type words are checked in binary output only; in ASCII an unknown word is written as an
    // integer.
    throw std::logic_error("unknown type word " + type);
  }

  std::vector<std::string> headerLines_;
  std::vector<Element> elements_;
};

}  // namespace plybuild

#endif
