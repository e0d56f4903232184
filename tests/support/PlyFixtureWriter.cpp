/*
 * Builds a PLY file in memory from a declared layout and a stream of values. Elements and
 * properties are declared first; the first value or list then freezes them and sets a cursor of
 * element, record and property. nextProperty tells which property that cursor expects, put appends
 * the encoded value to body_, and advance moves on. The header is made from the declarations on
 * request, so contents and save can join it to the body at any point. Calls that break the
 * declared layout throw logic_error.
 */
#include "support/PlyFixtureWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fixture {

const char* storageWord(PlyStorage storage) {
  switch (storage) {
    case PlyStorage::Ascii: return "ascii";
    case PlyStorage::BinaryLittleEndian: return "binary_little_endian";
    case PlyStorage::BinaryBigEndian: return "binary_big_endian";
  }
  return "";
}

// Both tables are indexed by the enum's value, as are the sizes in typeSize and the ranges in put,
// so a change to the order of PlyType must be made in all of them.
const char* typeWord(PlyType type, bool secondSet) {
  static const char* const first[] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};
  static const char* const second[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "float32", "float64"};
  return (secondSet ? second : first)[static_cast<int>(type)];
}

int typeSize(PlyType type) {
  static const int sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
  return sizes[static_cast<int>(type)];
}

PlyFixtureWriter::PlyFixtureWriter(PlyStorage storage, bool secondTypeWords)
    : storage_(storage), secondTypeWords_(secondTypeWords) {}

// These two stay open after the first record, because the header text is built only when asked
// for.
void PlyFixtureWriter::comment(const std::string& text) { comments_.push_back(text); }
void PlyFixtureWriter::objInfo(const std::string& text) { objInfo_.push_back(text); }

void PlyFixtureWriter::element(const std::string& name, long long count) {
  // The cursor indexes elements_ and body_ already follows the layout, so later declarations would
  // no longer match the written bytes.
  if (started_) throw std::logic_error("PLY header changed after the first record");
  elements_.push_back({name, count, {}});
}

void PlyFixtureWriter::property(PlyType type, const std::string& name) {
  if (started_ || elements_.empty()) throw std::logic_error("PLY property outside an element");
  elements_.back().properties.push_back({name, type, false, PlyType::UChar});
}

void PlyFixtureWriter::listProperty(PlyType countType, PlyType itemType, const std::string& name) {
  if (started_ || elements_.empty()) throw std::logic_error("PLY property outside an element");
  elements_.back().properties.push_back({name, itemType, true, countType});
}

std::string PlyFixtureWriter::header() const {
  std::string h = "ply\nformat ";
  h += storageWord(storage_);
  h += " 1.0\n";
  for (const auto& c : comments_) h += "comment " + c + "\n";
  for (const auto& o : objInfo_) h += "obj_info " + o + "\n";
  for (const auto& e : elements_) {
    h += "element " + e.name + " " + std::to_string(e.count) + "\n";
    for (const auto& p : e.properties) {
      h += "property ";
      if (p.isList) {
        h += "list ";
        h += typeWord(p.countType, secondTypeWords_);
        h += " ";
      }
      h += typeWord(p.type, secondTypeWords_);
      h += " " + p.name + "\n";
    }
  }
  return h + "end_header\n";
}

// The first call places the cursor on the first element that expects values, skipping those
// without records or properties. Later calls only look, since advance does the same skipping.
const PlyFixtureWriter::Property& PlyFixtureWriter::nextProperty() {
  if (!started_) {
    started_ = true;
    element_ = 0;
    record_ = 0;
    property_ = 0;
    while (element_ < elements_.size() && (elements_[element_].count <= 0 || elements_[element_].properties.empty()))
      ++element_;
  }
  if (element_ >= elements_.size()) throw std::logic_error("PLY value past the last record");
  return elements_[element_].properties[property_];
}

// With 2 records of 3 properties, the third value ends record 0 and the sixth moves on to the next
// element. In text storage each finished record ends its line.
void PlyFixtureWriter::advance() {
  const Element& e = elements_[element_];
  if (++property_ < e.properties.size()) return;
  property_ = 0;
  if (storage_ == PlyStorage::Ascii) body_ += '\n';
  if (++record_ < e.count) return;
  record_ = 0;
  // The step comes before the test because the current element is finished although its count is
  // above 0.
  do {
    ++element_;
  } while (element_ < elements_.size() && (elements_[element_].count <= 0 || elements_[element_].properties.empty()));
}

void PlyFixtureWriter::put(PlyType type, double v, bool first) {
  const bool ascii = storage_ == PlyStorage::Ascii;
  std::uint64_t bits = 0;  // the value's bytes, least significant first
  char text[40];
  if (type == PlyType::Float) {
    const float f = static_cast<float>(v);
    std::uint32_t b32;
    std::memcpy(&b32, &f, 4);
    bits = b32;
    // Nine significant digits bring a float back exactly, and the 17 used below do so for a
    // double.
    if (ascii) std::snprintf(text, sizeof text, "%.9g", f);
  } else if (type == PlyType::Double) {
    std::memcpy(&bits, &v, 8);
    if (ascii) std::snprintf(text, sizeof text, "%.17g", v);
  } else {
    static const double lows[] = {-128, 0, -32768, 0, -2147483648.0, 0};
    static const double highs[] = {127, 255, 32767, 65535, 2147483647.0, 4294967295.0};
    const int t = static_cast<int>(type);
    // The condition is written as a negated whole so that NaN, which fails each comparison, is
    // refused too. 2.5 fails the floor test, and 256 exceeds UChar.
    if (!(v == std::floor(v) && v >= lows[t] && v <= highs[t]))
      throw std::logic_error("PLY value does not fit its integer type");
    const long long i = static_cast<long long>(v);
    // For -2 as Short the low two bytes are FE and FF, least significant first.
    bits = static_cast<std::uint64_t>(i);  // two's complement; the low bytes are written
    if (ascii) std::snprintf(text, sizeof text, "%lld", i);
  }
  if (ascii) {
    if (!first) body_ += ' ';
    body_ += text;
    return;
  }
  const int n = typeSize(type);
  for (int k = 0; k < n; ++k) {
    // For 258 (hex 0102) as UShort, big-endian shifts by 8 and then 0 and writes 01 02;
    // little-endian writes 02 01.
    const int shift = 8 * (storage_ == PlyStorage::BinaryLittleEndian ? k : n - 1 - k);
    body_ += static_cast<char>((bits >> shift) & 0xff);
  }
}

void PlyFixtureWriter::value(double v) {
  const Property& p = nextProperty();
  if (p.isList) throw std::logic_error("PLY scalar given for list property " + p.name);
  put(p.type, v, property_ == 0);
  advance();
}

void PlyFixtureWriter::list(const std::vector<double>& items) {
  const Property& p = nextProperty();
  if (!p.isList) throw std::logic_error("PLY list given for scalar property " + p.name);
  // The count passes the same range check as other values, so 256 items under a UChar count throw.
  // Count and items form one property, hence the single advance.
  put(p.countType, static_cast<double>(items.size()), property_ == 0);
  for (double item : items) put(p.type, item, false);
  advance();
}

void PlyFixtureWriter::list(const std::vector<int>& items) {
  list(std::vector<double>(items.begin(), items.end()));
}

// Once writing has started, complete means that the cursor has passed the last element. Before
// that, it means that no element expects a value. Passing false allows a file cut short on
// purpose.
std::string PlyFixtureWriter::contents(bool requireComplete) const {
  bool complete = true;
  if (started_) {
    complete = element_ >= elements_.size();
  } else {
    for (const auto& e : elements_)
      if (e.count > 0 && !e.properties.empty()) complete = false;
  }
  if (requireComplete && !complete) throw std::logic_error("PLY records missing");
  return header() + body_;
}

bool PlyFixtureWriter::save(const std::string& path, bool requireComplete) const {
  // Built before the file is opened, so a throw for missing records leaves an existing file
  // untouched.
  const std::string bytes = contents(requireComplete);
  // Binary mode keeps \n and the record bytes from being translated on Windows.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace fixture
