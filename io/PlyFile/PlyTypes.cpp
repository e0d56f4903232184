/*
 * Holds the type tables, indexed by type code, and two lazy set-up steps that do their work once
 * and return early afterwards: finding the host's byte order and checking the type sizes.
 */
#include "io/PlyFile/PlyTypes.h"

#include <cstdio>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"

// The position is the type code, so the order must match the constants in PlyTypes.h and the byte
// counts below.
const char* const ply_type_words[PLY_TYPE_CODE_COUNT] = {
    "invalid", "char",  "short",  "int",   "uchar",  "ushort", "uint",    "float",   "double",
    "int8",    "uint8", "int16",  "uint16", "int32", "uint32", "float32", "float64"};

const int ply_type_byte_counts[PLY_TYPE_CODE_COUNT] = {0, 1, 2, 4, 1, 2, 4, 4, 8,
                                                       1, 1, 2, 2, 4, 4, 4, 8};

PlyFormat ply_host_binary_format = -1;
bool ply_types_verified = false;

void ply_set_host_binary_format() {
  if (ply_host_binary_format != -1) return;
  const std::uint16_t probe = 1;
  unsigned char firstByte = 0;
  // The value 1 is stored as bytes 1, 0 on a little-endian host and 0, 1 on a big-endian one, so
  // the first byte decides.
  std::memcpy(&firstByte, &probe, 1);
  ply_host_binary_format = firstByte == 1 ? PLY_BINARY_LE : PLY_BINARY_BE;
}

void ply_verify_type_sizes() {
  if (ply_types_verified) return;
  const int hostSizes[9] = {0,
                            static_cast<int>(sizeof(std::int8_t)),
                            static_cast<int>(sizeof(std::int16_t)),
                            static_cast<int>(sizeof(std::int32_t)),
                            static_cast<int>(sizeof(std::uint8_t)),
                            static_cast<int>(sizeof(std::uint16_t)),
                            static_cast<int>(sizeof(std::uint32_t)),
                            static_cast<int>(sizeof(float)),
                            static_cast<int>(sizeof(double))};
  // Stops at code 8 because hostSizes has no entries for the second word set.
  for (int code = PLY_CHAR; code <= PLY_DOUBLE; ++code) {
    if (ply_type_byte_counts[code] != hostSizes[code]) {
      std::fprintf(stderr, "ply: Type sizes do not match built-in types\n");
      std::fprintf(stderr, "ply: Exiting...\n");
      ply_fatal(1);
    }
  }
  // Reached only when all sizes match; if the fatal error leaves by an exception, the next call
  // checks again.
  ply_types_verified = true;
}

PlyScalarType ply_type_from_name(const char* word) {
  // The two word sets keep separate codes: "float" gives 7 and "float32" gives 15, though both
  // name the same machine type.
  for (int code = PLY_CHAR; code <= PLY_FLOAT64; ++code)
    if (std::strcmp(word, ply_type_words[code]) == 0) return code;
  return PLY_INVALID;
}
