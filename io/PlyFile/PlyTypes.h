// The storage formats and scalar types of PLY files: their codes, the type
// words of the header (two word sets naming the same machine types), the
// byte size of each type, and the binary byte order of the host.
#ifndef VELMORA_IO_PLYFILE_PLYTYPES_H
#define VELMORA_IO_PLYFILE_PLYTYPES_H

#include <cstdint>

// Storage format of a file.
using PlyFormat = std::int32_t;
constexpr PlyFormat PLY_ASCII = 1;
constexpr PlyFormat PLY_BINARY_BE = 2;
constexpr PlyFormat PLY_BINARY_LE = 3;
// The host's own binary order; accepted only when an output file is created.
constexpr PlyFormat PLY_BINARY_NATIVE = 4;

// Scalar type code of a property value or list item. Codes 9 to 16 are the
// second word set and name the same machine types as codes 1 to 8.
using PlyScalarType = std::int32_t;
constexpr PlyScalarType PLY_INVALID = 0;
constexpr PlyScalarType PLY_CHAR = 1;
constexpr PlyScalarType PLY_SHORT = 2;
constexpr PlyScalarType PLY_INT = 3;
constexpr PlyScalarType PLY_UCHAR = 4;
constexpr PlyScalarType PLY_USHORT = 5;
constexpr PlyScalarType PLY_UINT = 6;
constexpr PlyScalarType PLY_FLOAT = 7;
constexpr PlyScalarType PLY_DOUBLE = 8;
constexpr PlyScalarType PLY_INT8 = 9;
constexpr PlyScalarType PLY_UINT8 = 10;
constexpr PlyScalarType PLY_INT16 = 11;
constexpr PlyScalarType PLY_UINT16 = 12;
constexpr PlyScalarType PLY_INT32 = 13;
constexpr PlyScalarType PLY_UINT32 = 14;
constexpr PlyScalarType PLY_FLOAT32 = 15;
constexpr PlyScalarType PLY_FLOAT64 = 16;
constexpr int PLY_TYPE_CODE_COUNT = 17;

// Header word and byte size of every code; code 0 is "invalid" with size 0.
extern const char* const ply_type_words[PLY_TYPE_CODE_COUNT];
extern const int ply_type_byte_counts[PLY_TYPE_CODE_COUNT];

// The PlyFormat of the host's byte order, -1 until the first PlyFile is made.
extern PlyFormat ply_host_binary_format;
// Set once the type sizes have been checked against the host's.
extern bool ply_types_verified;

// True for the codes 1..16 of real types.
inline bool ply_is_valid_type(PlyScalarType type) { return type >= PLY_CHAR && type <= PLY_FLOAT64; }
// Whether the type is one of the floating-point ones (float or double, either word).
inline bool ply_is_float_type(PlyScalarType type) {
  return type == PLY_FLOAT || type == PLY_DOUBLE || type == PLY_FLOAT32 || type == PLY_FLOAT64;
}

// Byte size of a type code; 0 for code 0 and for codes outside the table.
inline int ply_type_size(PlyScalarType type) {
  return type >= 0 && type < PLY_TYPE_CODE_COUNT ? ply_type_byte_counts[type] : 0;
}

// Sets ply_host_binary_format from the host's byte order when still unset.
void ply_set_host_binary_format();

// Checks the sizes of codes 1..8 against the host's machine types once; a
// mismatch ends the process.
void ply_verify_type_sizes();

// The first code 1..16 whose word equals the given word exactly, else 0.
PlyScalarType ply_type_from_name(const char* word);

#endif
