// A minimal PLY writer for test files, independent of the program's own PLY
// library: declare the header, then give the records' values in header order;
// ASCII records are printed as text, binary ones written byte by byte in the
// chosen byte order.
//
//   PlyFixtureWriter ply(PlyStorage::BinaryBigEndian);
//   ply.element("vertex", 1);
//   ply.property(PlyType::Float, "x");
//   ply.element("face", 1);
//   ply.listProperty(PlyType::UChar, PlyType::Int, "vertex_indices");
//   ply.value(0.5);
//   ply.list({0, 0, 0});
//   ply.save("out.ply");
//
// Misuse (a value that does not fit its type, a value past the last record,
// saving with records missing) throws std::logic_error.
#ifndef VELMORA_TESTS_SUPPORT_PLYFIXTUREWRITER_H
#define VELMORA_TESTS_SUPPORT_PLYFIXTUREWRITER_H

#include <string>
#include <vector>

namespace fixture {

enum class PlyStorage { Ascii, BinaryLittleEndian, BinaryBigEndian };

enum class PlyType { Char, UChar, Short, UShort, Int, UInt, Float, Double };

// "ascii", "binary_little_endian", "binary_big_endian".
const char* storageWord(PlyStorage storage);
// "char" ... "double", or with `secondSet` "int8" ... "float64".
const char* typeWord(PlyType type, bool secondSet = false);
int typeSize(PlyType type);

class PlyFixtureWriter {
 public:
  // `secondTypeWords`: declare types as "int8", "uint8", ..., "float32", "float64".
  explicit PlyFixtureWriter(PlyStorage storage, bool secondTypeWords = false);

  // Header, in file order of the calls (comments and obj_info lines are
  // always written before the elements).
  void comment(const std::string& text);
  void objInfo(const std::string& text);
  void element(const std::string& name, long long count);
  void property(PlyType type, const std::string& name);
  void listProperty(PlyType countType, PlyType itemType, const std::string& name);

  // Records: one call per property, in header order, record after record.
  void value(double v);
  void list(const std::vector<double>& items);
  void list(const std::vector<int>& items);

  std::string header() const;
  // Header and records; with `requireComplete` false a file whose element
  // counts promise more records than were given is allowed (a short file).
  std::string contents(bool requireComplete = true) const;
  // Writes contents() to the path as given (no suffix added); false when the
  // file cannot be written.
  bool save(const std::string& path, bool requireComplete = true) const;

 private:
  struct Property {
    std::string name;
    PlyType type;
    bool isList;
    PlyType countType;
  };
  struct Element {
    std::string name;
    long long count;
    std::vector<Property> properties;
  };

  const Property& nextProperty();
  void advance();
  void put(PlyType type, double v, bool first);

  PlyStorage storage_;
  bool secondTypeWords_;
  std::vector<std::string> comments_, objInfo_;
  std::vector<Element> elements_;
  std::string body_;
  size_t element_ = 0;
  long long record_ = 0;
  size_t property_ = 0;
  bool started_ = false;
};

}  // namespace fixture

#endif
