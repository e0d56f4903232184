/*
 * Wraps the C allocator so that callers need not test for null: a failed request prints its
 * message and goes to the fatal handler instead of returning. A size of zero is raised to one
 * byte, because malloc(0) may return null and would then pass for a failure. Blocks can be
 * released with plain std::free.
 */
#include "io/PlyFile/PlyMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"

namespace {

// The name without any folders, so that no build machine path is printed.
const char* baseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

[[noreturn]] void allocationFailed(int line, const char* sourceFile) {
  std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", line, baseName(sourceFile));
  ply_fatal_out_of_memory(1);
}

}  // namespace

void* ply_allocate(std::size_t bytes, int line, const char* sourceFile) {
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) allocationFailed(line, sourceFile);
  return block;
}

void* ply_allocate_zeroed(std::size_t bytes, int line, const char* sourceFile) {
  void* block = std::calloc(bytes ? bytes : 1, 1);
  if (!block) allocationFailed(line, sourceFile);
  return block;
}

void* ply_reallocate(void* block, std::size_t bytes, int line, const char* sourceFile) {
  void* grown = std::realloc(block, bytes ? bytes : 1);
  if (!grown) allocationFailed(line, sourceFile);
  return grown;
}

char* ply_copy_text(const char* text, int line, const char* sourceFile) {
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ply_allocate(length + 1, line, sourceFile));
  std::memcpy(copy, text, length + 1);
  return copy;
}

void* ply_grow_array(void* array, int count, std::size_t elementSize, int line,
                     const char* sourceFile) {
  // The count stands in for the capacity: a power of two means full, so 4 grows to 8, while counts
  // 5 to 7 return the array as it is.
  const bool full = count == 0 || (count & (count - 1)) == 0;
  if (!full) return array;
  const std::size_t capacity = count == 0 ? 1 : 2 * static_cast<std::size_t>(count);
  return ply_reallocate(array, capacity * elementSize, line, sourceFile);
}
