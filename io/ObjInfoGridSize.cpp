/*
 * Tries every obj_info text against both keywords; a text that does not match leaves the size
 * found so far alone, so later matches replace earlier ones. The cell count is checked separately,
 * before a caller sizes an array by it.
 */
#include "io/ObjInfoGridSize.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "platform/Platform.h"

namespace {

const char* skipSpace(const char* p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

bool matchObjInfoNumber(const char* text, const char* keyword, std::int32_t& value) {
  const char* p = skipSpace(text);
  const std::size_t length = std::strlen(keyword);
  if (std::strncmp(p, keyword, length) != 0) return false;
  const char* number = skipSpace(p + length);
  const char* digits = (*number == '+' || *number == '-') ? number + 1 : number;
  // Past this check `value` is written; a text such as "num_cols x" stops here and keeps the
  // caller's number.
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  value = platform::atoi(number);
  return true;
}

void readObjInfoGridSize(const PlyFile* plyFile, std::int32_t& cols, std::int32_t& rows) {
  cols = 0;
  rows = 0;
  for (int i = 0; i < plyFile->objInfoCount; ++i) {
    matchObjInfoNumber(plyFile->objInfo[i], "num_cols", cols);
    matchObjInfoNumber(plyFile->objInfo[i], "num_rows", rows);
  }
}

bool gridCellCount(std::int32_t cols, std::int32_t rows, std::int32_t& cells) {
  if (cols < 0 || rows < 0) return false;
  // Widening one factor first keeps the product exact: 65536 x 65536 gives 4294967296 and is
  // refused.
  const std::int64_t product = static_cast<std::int64_t>(cols) * rows;
  if (product > std::numeric_limits<std::int32_t>::max()) return false;
  cells = static_cast<std::int32_t>(product);
  return true;
}
