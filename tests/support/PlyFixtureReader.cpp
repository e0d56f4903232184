/*
 * Loads a PLY file as one byte string and turns it into a table in which each value is a double.
 * readPlyTable first parses the header line by line into elements and properties, then hands the
 * same bytes to a BodyReader that starts just after end_header. The body has no markers of its
 * own, so values are pulled strictly in declared order: element, record, property. Format faults
 * throw runtime_error with the path, while the lookup methods used afterwards throw out_of_range.
 */
#include "support/PlyFixtureReader.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/TestSupport.h"

namespace fixture {

namespace {

// Tries the enum values 0 to 7 against both word sets, so PlyType must stay numbered that way. On
// failure *type is left as it was.
bool parseType(const std::string& word, PlyType* type) {
  for (int t = 0; t < 8; ++t) {
    const PlyType candidate = static_cast<PlyType>(t);
    if (word == typeWord(candidate, false) || word == typeWord(candidate, true)) {
      *type = candidate;
      return true;
    }
  }
  return false;
}

// A cursor over the file's bytes, where pos_ is the next unread one. The data and path are held by
// reference and must outlive the reader.
class BodyReader {
 public:
  BodyReader(const std::string& data, size_t pos, PlyStorage storage, const std::string& path)
      : data_(data), pos_(pos), storage_(storage), path_(path) {}

  double next(PlyType type) {
    if (storage_ == PlyStorage::Ascii) {
      const double v = nextText();
      // Text 0.1 becomes about 0.10000000149, the same double that a binary float field yields, so
      // tests can expect one value for all storages.
      return type == PlyType::Float ? static_cast<float>(v) : v;  // as a float field holds it
    }
    const int n = typeSize(type);
    // pos_ never passes the end of the data, so the unsigned subtraction cannot wrap.
    if (data_.size() - pos_ < static_cast<size_t>(n)) fail("file ends inside the records");
    std::uint64_t bits = 0;
    for (int k = 0; k < n; ++k) {
      const std::uint64_t byte = static_cast<unsigned char>(data_[pos_ + k]);
      // For the bytes 01 02, big-endian shifts by 8 and then 0, giving 258; little-endian shifts
      // by 0 and then 8, giving 513. The host's own byte order does not matter here.
      const int shift = 8 * (storage_ == PlyStorage::BinaryLittleEndian ? k : n - 1 - k);
      bits |= byte << shift;
    }
    pos_ += n;
    // Casting to the exact width restores the sign: byte FF is 255 in bits, but -1 as Char and 255
    // as UChar.
    switch (type) {
      case PlyType::Char: return static_cast<std::int8_t>(bits);
      case PlyType::UChar: return static_cast<std::uint8_t>(bits);
      case PlyType::Short: return static_cast<std::int16_t>(bits);
      case PlyType::UShort: return static_cast<std::uint16_t>(bits);
      case PlyType::Int: return static_cast<std::int32_t>(bits);
      case PlyType::UInt: return static_cast<std::uint32_t>(bits);
      case PlyType::Float: {
        const std::uint32_t b32 = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        return f;
      }
      case PlyType::Double: {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
      }
    }
    return 0;
  }

  // Text may end in white space, such as the last newline, but binary data must stop exactly at
  // the last record.
  void finish() {
    if (storage_ == PlyStorage::Ascii) {
      while (pos_ < data_.size() && std::isspace(static_cast<unsigned char>(data_[pos_]))) ++pos_;
    }
    if (pos_ != data_.size()) fail("data after the last record");
  }

 private:
  double nextText() {
    while (pos_ < data_.size() && std::isspace(static_cast<unsigned char>(data_[pos_]))) ++pos_;
    size_t end = pos_;
    while (end < data_.size() && !std::isspace(static_cast<unsigned char>(data_[end]))) ++end;
    if (end == pos_) fail("file ends inside the records");
    const std::string word = data_.substr(pos_, end - pos_);
    char* stop = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &stop);
    // The scan has to reach the end of the word: "1.5x" leaves stop on the x and is refused.
    if (*stop != '\0') fail("bad number '" + word + "'");
    pos_ = end;
    return v;
  }

  [[noreturn]] void fail(const std::string& why) const { throw std::runtime_error(path_ + ": " + why); }

  const std::string& data_;
  size_t pos_;
  PlyStorage storage_;
  const std::string& path_;
};

}  // namespace

// The first match wins if a name is repeated. The reference points into this element's vector, so
// it lasts only as long as that vector is unchanged.
const PlyTable::Property& PlyTable::Element::property(const std::string& wanted) const {
  for (const auto& p : properties)
    if (p.name == wanted) return p;
  throw std::out_of_range("no property " + wanted + " in element " + name);
}

bool PlyTable::Element::has(const std::string& wanted) const {
  for (const auto& p : properties)
    if (p.name == wanted) return true;
  return false;
}

double PlyTable::Element::value(long long record, const std::string& wanted) const {
  const Property& p = property(wanted);
  // A scalar property holds one value per record, so a record below count is also a valid index
  // into values.
  if (p.isList || record < 0 || record >= count) throw std::out_of_range("bad record or list property");
  return p.values[static_cast<size_t>(record)];
}

std::vector<double> PlyTable::Element::list(long long record, const std::string& wanted) const {
  const Property& p = property(wanted);
  if (!p.isList || record < 0 || record >= count) throw std::out_of_range("bad record or scalar property");
  // Lists of 3 and 4 items give starts 0, 3, 7, so record 1 is values 3 up to but not including 7.
  return std::vector<double>(p.values.begin() + p.starts[record], p.values.begin() + p.starts[record + 1]);
}

const PlyTable::Element& PlyTable::element(const std::string& wanted) const {
  for (const auto& e : elements)
    if (e.name == wanted) return e;
  throw std::out_of_range("no element " + wanted);
}

bool PlyTable::has(const std::string& wanted) const {
  for (const auto& e : elements)
    if (e.name == wanted) return true;
  return false;
}

PlyTable readPlyTable(const std::string& path) {
  auto fail = [&](const std::string& why) { throw std::runtime_error(path + ": " + why); };
  if (!testsupport::fileExists(path)) fail("no such file");
  const std::string data = testsupport::readFile(path);
  PlyTable table;
  size_t pos = 0;
  bool sawFormat = false, ended = false;
  while (!ended) {
    const size_t eol = data.find('\n', pos);
    if (eol == std::string::npos) fail("header without end_header");
    std::string line = data.substr(pos, eol - pos);
    pos = eol + 1;
    // Headers with CRLF line ends are accepted; without this the \r would stick to the last word.
    // headerText therefore has plain \n ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    // headerText is empty only before the first line, so this tests just that line.
    if (table.headerText.empty() && keyword != "ply") fail("not a PLY file");
    table.headerText += line + "\n";
    if (keyword == "ply" || keyword.empty()) {
      continue;
    } else if (keyword == "format") {
      std::string storage;
      words >> storage >> table.version;
      if (storage == "ascii") table.storage = PlyStorage::Ascii;
      else if (storage == "binary_little_endian") table.storage = PlyStorage::BinaryLittleEndian;
      else if (storage == "binary_big_endian") table.storage = PlyStorage::BinaryBigEndian;
      else fail("bad format line");
      sawFormat = true;
    } else if (keyword == "comment" || keyword == "obj_info") {
      // Drops the keyword and one separator, keeping further spaces; a bare keyword gives an empty
      // text.
      const std::string text = line.size() > keyword.size() ? line.substr(keyword.size() + 1) : "";
      (keyword == "comment" ? table.comments : table.objInfo).push_back(text);
    } else if (keyword == "element") {
      PlyTable::Element e;
      if (!(words >> e.name >> e.count) || e.count < 0) fail("bad element line: " + line);
      table.elements.push_back(e);
    } else if (keyword == "property") {
      // A property belongs to the element declared last, so one must exist before back() is used.
      if (table.elements.empty()) fail("property before any element");
      PlyTable::Property p;
      std::string first;
      words >> first;
      if (first == "list") {
        std::string countWord, itemWord;
        words >> countWord >> itemWord >> p.name;
        p.isList = true;
        p.typeText = "list " + countWord + " " + itemWord;
        // The count type may be any of the eight, even a floating one; the count itself is checked
        // when it is read.
        if (!parseType(countWord, &p.countType) || !parseType(itemWord, &p.type)) fail("bad type in: " + line);
      } else {
        words >> p.name;
        p.typeText = first;
        if (!parseType(first, &p.type)) fail("bad type in: " + line);
      }
      if (p.name.empty()) fail("property without a name");
      table.elements.back().properties.push_back(p);
    } else if (keyword == "end_header") {
      ended = true;
    } else {
      fail("unknown header line: " + line);
    }
  }
  if (!sawFormat) fail("no format line");

  // pos now stands just past the newline of end_header, where the first record begins.
  BodyReader body(data, pos, table.storage, path);
  for (auto& e : table.elements) {
    // The leading 0 gives record 0 its start, and starts ends up with count + 1 items.
    for (auto& p : e.properties)
      if (p.isList) p.starts.push_back(0);
    for (long long k = 0; k < e.count; ++k) {
      for (auto& p : e.properties) {
        if (!p.isList) {
          p.values.push_back(body.next(p.type));
          continue;
        }
        const double n = body.next(p.countType);
        // A count of 2.5 is cut to 2 by the cast, differs from itself and is refused, as is a
        // negative one.
        if (n < 0 || n != static_cast<long long>(n)) fail("bad list count");
        for (long long i = 0; i < static_cast<long long>(n); ++i) p.values.push_back(body.next(p.type));
        // The end of this record's items is also the start of the next one's; an empty list
        // repeats the previous offset.
        p.starts.push_back(p.values.size());
      }
    }
  }
  body.finish();
  return table;
}

}  // namespace fixture
