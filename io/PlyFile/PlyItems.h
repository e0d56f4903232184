// The item conversions of the PLY library. Every value travels between the
// file and a caller's record as a triple of a signed 32-bit integer, an
// unsigned 32-bit integer and a double, made from the source type and taken
// apart by the destination type:
//  - from a signed integer type: the value, its 32 bits, the value as double;
//  - from an unsigned integer type: its 32 bits as signed, the value, the
//    value as double;
//  - from a float type: the value truncated toward zero to 32 bits, the low
//    32 bits of the value truncated toward zero to 64 bits, the value;
//  - into an integer type: the low bits of the signed or unsigned value;
//    into float the double rounded; into double the double.
// So a float 200.7 stored as uchar is 200, 256.0 is 0 and -1.0 is 255.
#ifndef VELMORA_IO_PLYFILE_PLYITEMS_H
#define VELMORA_IO_PLYFILE_PLYITEMS_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyStream.h"
#include "io/PlyFile/PlyTypes.h"
#include "platform/Platform.h"

struct PlyItemValue {
  std::int32_t intValue;
  std::uint32_t uintValue;
  double doubleValue;
};

namespace ply_detail {

// The triple as the library moves it internally: the integer parts of a
// float source are made only when a destination asks for them, since they
// cost two conversions that most items never need.
struct Item {
  double value;        // the double of the triple
  std::uint32_t bits;  // the 32 bits of an integer source
  bool isFloat;

  std::int32_t intValue() const {
    return isFloat ? platform::truncateToInt32(value) : static_cast<std::int32_t>(bits);
  }
  std::uint32_t uintValue() const {
    return isFloat ? static_cast<std::uint32_t>(platform::truncateToInt64(value)) : bits;
  }
  double doubleValue() const { return value; }
};

inline Item fromSigned(std::int32_t value) {
  return {static_cast<double>(value), static_cast<std::uint32_t>(value), false};
}

inline Item fromUnsigned(std::uint32_t value) { return {static_cast<double>(value), value, false}; }

inline Item fromDouble(double value) { return {value, 0, true}; }

inline PlyItemValue toTriple(const Item& item) {
  return {item.intValue(), item.uintValue(), item.doubleValue()};
}

// A full triple seen through the accessors of Item.
struct TripleView {
  const PlyItemValue& triple;
  std::int32_t intValue() const { return triple.intValue; }
  std::uint32_t uintValue() const { return triple.uintValue; }
  double doubleValue() const { return triple.doubleValue; }
};

template <class T>
T loadAs(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void storeAs(unsigned char* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

// The item of the value of `type` held in `bytes` (host order); false for a
// code outside 1..16.
inline bool decode(const unsigned char* bytes, PlyScalarType type, Item& item) {
  switch (type) {
    case PLY_CHAR: case PLY_INT8: item = fromSigned(loadAs<std::int8_t>(bytes)); return true;
    case PLY_SHORT: case PLY_INT16: item = fromSigned(loadAs<std::int16_t>(bytes)); return true;
    case PLY_INT: case PLY_INT32: item = fromSigned(loadAs<std::int32_t>(bytes)); return true;
    case PLY_UCHAR: case PLY_UINT8: item = fromUnsigned(loadAs<std::uint8_t>(bytes)); return true;
    case PLY_USHORT: case PLY_UINT16: item = fromUnsigned(loadAs<std::uint16_t>(bytes)); return true;
    case PLY_UINT: case PLY_UINT32: item = fromUnsigned(loadAs<std::uint32_t>(bytes)); return true;
    case PLY_FLOAT: case PLY_FLOAT32: item = fromDouble(loadAs<float>(bytes)); return true;
    case PLY_DOUBLE: case PLY_FLOAT64: item = fromDouble(loadAs<double>(bytes)); return true;
    default: return false;
  }
}

// Writes the value of `type` made from the item into `bytes` (host order);
// false for a code outside 1..16.
template <class I>
bool encode(const I& item, PlyScalarType type, unsigned char* bytes) {
  switch (type) {
    case PLY_CHAR: case PLY_INT8: storeAs(bytes, static_cast<std::int8_t>(item.intValue())); return true;
    case PLY_SHORT: case PLY_INT16: storeAs(bytes, static_cast<std::int16_t>(item.intValue())); return true;
    case PLY_INT: case PLY_INT32: storeAs(bytes, item.intValue()); return true;
    case PLY_UCHAR: case PLY_UINT8: storeAs(bytes, static_cast<std::uint8_t>(item.uintValue())); return true;
    case PLY_USHORT: case PLY_UINT16: storeAs(bytes, static_cast<std::uint16_t>(item.uintValue())); return true;
    case PLY_UINT: case PLY_UINT32: storeAs(bytes, item.uintValue()); return true;
    case PLY_FLOAT: case PLY_FLOAT32: storeAs(bytes, static_cast<float>(item.doubleValue())); return true;
    case PLY_DOUBLE: case PLY_FLOAT64: storeAs(bytes, item.doubleValue()); return true;
    default: return false;
  }
}

[[noreturn]] void freadFailed();
[[noreturn]] void fwriteFailed();
[[noreturn]] void fprintfFailed();

inline Item storedItem(const void* address, PlyScalarType type) {
  Item item;
  if (!decode(static_cast<const unsigned char*>(address), type, item))
    ply_fatal_bad_type("get_stored_item", type);
  return item;
}

template <class I>
void storeItem(void* address, PlyScalarType type, const I& item) {
  if (!encode(item, type, static_cast<unsigned char*>(address)))
    ply_fatal_bad_type("store_item", type);
}

// The item of one ASCII word; with `whole`, also whether the word is one
// number and nothing else (a word such as "17,25" or "3x" gives the number
// at its start, as atoi and atof read it, and false).
inline Item asciiItem(const char* word, PlyScalarType type, bool* whole = nullptr) {
  bool inRange = true;
  switch (type) {
    case PLY_UINT: case PLY_UINT32: {
      std::int32_t value = 0;
      const bool parsed = platform::parseWholeInt32(word, value, inRange);
      if (!parsed) value = platform::atoi(word);
      if (whole) *whole = parsed;
      return {static_cast<double>(static_cast<std::uint32_t>(value)),
              static_cast<std::uint32_t>(value), false};
    }
    case PLY_FLOAT: case PLY_DOUBLE: case PLY_FLOAT32: case PLY_FLOAT64: {
      double value = 0;
      const bool parsed = platform::parseWholeDouble(word, value);
      if (whole) *whole = parsed;
      return fromDouble(parsed ? value : platform::atof(word));
    }
    case PLY_CHAR: case PLY_SHORT: case PLY_INT: case PLY_UCHAR: case PLY_USHORT:
    case PLY_INT8: case PLY_UINT8: case PLY_INT16: case PLY_UINT16: case PLY_INT32: {
      std::int32_t value = 0;
      const bool parsed = platform::parseWholeInt32(word, value, inRange);
      if (whole) *whole = parsed;
      return fromSigned(parsed ? value : platform::atoi(word));
    }
    default:
      ply_fatal_bad_type("get_ascii_item", type);
  }
}

// Binary items travel as the unsigned number their bytes spell in the
// file's byte order (most significant byte first in a big-endian file,
// last in a little-endian one). An item of a file whose order is not the
// host's is thus byte-reversed on its way to and from memory, and a
// one-byte item never is.
template <int Size>
bool readNumber(std::FILE* stream, bool bigEndian, std::uint64_t& number) {
  std::uint64_t value = 0;
  for (int i = 0; i < Size; ++i) {
    const int c = ply_stream_get(stream);
    if (c == EOF) return false;
    const std::uint64_t byte = static_cast<unsigned char>(c);
    value = bigEndian ? (value << 8) | byte : value | (byte << (8 * i));
  }
  number = value;
  return true;
}

template <int Size>
bool writeNumber(std::FILE* stream, bool bigEndian, std::uint64_t number) {
  for (int i = 0; i < Size; ++i) {
    const int shift = bigEndian ? 8 * (Size - 1 - i) : 8 * i;
    if (!ply_stream_put(stream, static_cast<unsigned char>(number >> shift))) return false;
  }
  return true;
}

template <class T, class Bits>
T fromBits(std::uint64_t number) {
  const Bits bits = static_cast<Bits>(number);
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

template <class Bits, class T>
std::uint64_t toBits(T value) {
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

template <int Size>
std::uint64_t readItemNumber(std::FILE* stream, bool bigEndian) {
  std::uint64_t number = 0;
  if (!readNumber<Size>(stream, bigEndian, number)) freadFailed();
  return number;
}

inline Item binaryItem(std::FILE* stream, PlyFormat format, PlyScalarType type) {
  const bool bigEndian = format == PLY_BINARY_BE;
  switch (type) {
    case PLY_CHAR: case PLY_INT8:
      return fromSigned(fromBits<std::int8_t, std::uint8_t>(readItemNumber<1>(stream, bigEndian)));
    case PLY_SHORT: case PLY_INT16:
      return fromSigned(fromBits<std::int16_t, std::uint16_t>(readItemNumber<2>(stream, bigEndian)));
    case PLY_INT: case PLY_INT32:
      return fromSigned(fromBits<std::int32_t, std::uint32_t>(readItemNumber<4>(stream, bigEndian)));
    case PLY_UCHAR: case PLY_UINT8:
      return fromUnsigned(static_cast<std::uint8_t>(readItemNumber<1>(stream, bigEndian)));
    case PLY_USHORT: case PLY_UINT16:
      return fromUnsigned(static_cast<std::uint16_t>(readItemNumber<2>(stream, bigEndian)));
    case PLY_UINT: case PLY_UINT32:
      return fromUnsigned(static_cast<std::uint32_t>(readItemNumber<4>(stream, bigEndian)));
    case PLY_FLOAT: case PLY_FLOAT32:
      return fromDouble(fromBits<float, std::uint32_t>(readItemNumber<4>(stream, bigEndian)));
    case PLY_DOUBLE: case PLY_FLOAT64:
      return fromDouble(fromBits<double, std::uint64_t>(readItemNumber<8>(stream, bigEndian)));
    default:
      // Code 0 (an unknown type word) has no bytes to read.
      if (ply_type_size(type) == 0) freadFailed();
      ply_fatal_bad_type("get_binary_item", type);
  }
}

// The shortest "%.Ng " text, N from 6 (what "%g" prints) up, that reads back
// as the value: six significant digits where they give the value back, else
// as many as it takes (at most 9 for a float, 17 for a double).
template <class T>
int shortestExactText(char* text, std::size_t size, T value) {
  const int most = sizeof(T) == sizeof(float) ? 9 : 17;
  int length = std::snprintf(text, size, "%g ", static_cast<double>(value));
  if (!std::isfinite(value)) return length;
  for (int digits = 6; digits <= most; ++digits) {
    length = std::snprintf(text, size, "%.*g ", digits, static_cast<double>(value));
    const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text, nullptr))
                                              : static_cast<T>(std::strtod(text, nullptr));
    if (back == value) break;
  }
  return length;
}

template <class I>
void writeAsciiItem(std::FILE* stream, const I& item, PlyScalarType type) {
  char text[40];
  int length;
  switch (type) {
    case PLY_CHAR: case PLY_SHORT: case PLY_INT: case PLY_INT8: case PLY_INT16: case PLY_INT32:
      length = std::snprintf(text, sizeof text, "%d ", item.intValue());
      break;
    case PLY_UCHAR: case PLY_USHORT: case PLY_UINT: case PLY_UINT8: case PLY_UINT16:
    case PLY_UINT32:
      length = std::snprintf(text, sizeof text, "%u ", item.uintValue());
      break;
    // Floats as the float the binary item would hold, doubles as themselves,
    // each with the digits it takes to read back exactly.
    case PLY_FLOAT: case PLY_FLOAT32:
      length = shortestExactText(text, sizeof text, static_cast<float>(item.doubleValue()));
      break;
    case PLY_DOUBLE: case PLY_FLOAT64:
      length = shortestExactText(text, sizeof text, item.doubleValue());
      break;
    default:
      ply_fatal_bad_type("write_ascii_item", type);
  }
  if (length <= 0 || !ply_stream_write(stream, reinterpret_cast<const unsigned char*>(text), length))
    fprintfFailed();
}

template <class I>
void writeBinaryItem(std::FILE* stream, PlyFormat format, const I& item, PlyScalarType type) {
  const bool bigEndian = format == PLY_BINARY_BE;
  bool written;
  switch (type) {
    case PLY_CHAR: case PLY_INT8:
      written = writeNumber<1>(stream, bigEndian, toBits<std::uint8_t>(static_cast<std::int8_t>(item.intValue())));
      break;
    case PLY_SHORT: case PLY_INT16:
      written = writeNumber<2>(stream, bigEndian, toBits<std::uint16_t>(static_cast<std::int16_t>(item.intValue())));
      break;
    case PLY_INT: case PLY_INT32:
      written = writeNumber<4>(stream, bigEndian, toBits<std::uint32_t>(item.intValue()));
      break;
    case PLY_UCHAR: case PLY_UINT8:
      written = writeNumber<1>(stream, bigEndian, static_cast<std::uint8_t>(item.uintValue()));
      break;
    case PLY_USHORT: case PLY_UINT16:
      written = writeNumber<2>(stream, bigEndian, static_cast<std::uint16_t>(item.uintValue()));
      break;
    case PLY_UINT: case PLY_UINT32:
      written = writeNumber<4>(stream, bigEndian, item.uintValue());
      break;
    case PLY_FLOAT: case PLY_FLOAT32:
      written = writeNumber<4>(stream, bigEndian, toBits<std::uint32_t>(static_cast<float>(item.doubleValue())));
      break;
    case PLY_DOUBLE: case PLY_FLOAT64:
      written = writeNumber<8>(stream, bigEndian, toBits<std::uint64_t>(item.doubleValue()));
      break;
    default:
      ply_fatal_bad_type("write_binary_item", type);
  }
  if (!written) fwriteFailed();
}

}  // namespace ply_detail

// The triple of the value of `type` at `address` in a caller's record.
inline PlyItemValue get_stored_item(const void* address, PlyScalarType type) {
  return ply_detail::toTriple(ply_detail::storedItem(address, type));
}

// Stores the value of `type` made from the triple at `address`.
inline void store_item(void* address, PlyScalarType type, const PlyItemValue& item) {
  ply_detail::storeItem(address, type, ply_detail::TripleView{item});
}

// The triple of one ASCII word of a property of file type `type`: "uint"
// words saturate at the signed 32-bit limits and their double is the result
// read as unsigned; float words give a double; other words a signed value.
inline PlyItemValue get_ascii_item(const char* word, PlyScalarType type) {
  return ply_detail::toTriple(ply_detail::asciiItem(word, type));
}

// Reads one binary item of `type` from a file of binary order `format`.
inline PlyItemValue get_binary_item(std::FILE* stream, PlyFormat format, PlyScalarType type) {
  return ply_detail::toTriple(ply_detail::binaryItem(stream, format, type));
}

// Writes one item as ASCII text followed by one blank: "%d " for signed
// types, "%u " for unsigned ones, and for float types "%g " when its six
// digits give the value back, else the fewest digits that do.
inline void write_ascii_item(std::FILE* stream, const PlyItemValue& item, PlyScalarType type) {
  ply_detail::writeAsciiItem(stream, ply_detail::TripleView{item}, type);
}

// Writes one item of `type` in binary order `format`.
inline void write_binary_item(std::FILE* stream, PlyFormat format, const PlyItemValue& item,
                              PlyScalarType type) {
  ply_detail::writeBinaryItem(stream, format, ply_detail::TripleView{item}, type);
}

#endif
