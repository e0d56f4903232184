// Checked allocation for the PLY library's records. A failed allocation
// prints "Memory allocation bombed on line %d in %s\n" with the line and the
// base name of the source file that asked, and ends the process.
#ifndef VELMORA_IO_PLYFILE_PLYMEMORY_H
#define VELMORA_IO_PLYFILE_PLYMEMORY_H

#include <cstddef>
#include <type_traits>

void* ply_allocate(std::size_t bytes, int line, const char* sourceFile);
void* ply_allocate_zeroed(std::size_t bytes, int line, const char* sourceFile);
void* ply_reallocate(void* block, std::size_t bytes, int line, const char* sourceFile);
char* ply_copy_text(const char* text, int line, const char* sourceFile);

// Makes room for element `count` of an array that grows one element at a
// time, doubling its capacity at each power of two so that n appends cost
// O(n). `count` is the number of elements already in the array.
void* ply_grow_array(void* array, int count, std::size_t elementSize, int line,
                     const char* sourceFile);

#ifdef __FILE_NAME__
#define PLY_SOURCE_NAME __FILE_NAME__
#else
#define PLY_SOURCE_NAME __FILE__
#endif

#define PLY_ALLOC(bytes) ply_allocate((bytes), __LINE__, PLY_SOURCE_NAME)
#define PLY_ALLOC_ZEROED(bytes) ply_allocate_zeroed((bytes), __LINE__, PLY_SOURCE_NAME)
#define PLY_REALLOC(block, bytes) ply_reallocate((block), (bytes), __LINE__, PLY_SOURCE_NAME)
#define PLY_COPY_TEXT(text) ply_copy_text((text), __LINE__, PLY_SOURCE_NAME)
#define PLY_GROW(array, count)                                                                 \
  static_cast<std::remove_reference_t<decltype(array)>>(ply_grow_array((array), (count), sizeof(*(array)), __LINE__, \
                                              PLY_SOURCE_NAME))

#endif
