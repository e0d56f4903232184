// Creating, opening and releasing PlyFile records.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyMemory.h"

namespace {

// Frees an element from the inside out: the name, each property through ply_release_property, the
// two arrays that run parallel to each other, then the element itself. The properties must go
// before their array, since the loop reads it.
void releaseElement(ElementDescription* element) {
  std::free(element->name);
  for (int i = 0; i < element->propertyCount; ++i) ply_release_property(element->properties[i]);
  std::free(element->properties);
  std::free(element->storedFlags);
  std::free(element);
}

// Frees one record of an element read whole: its list item arrays, its
// extra block and its holder.
void releaseExtraRecord(ExtraRecordHolder* holder, const ExtraProperties* extra) {
  if (!holder) return;
  // Without the property descriptions the list pointers inside the block can't be located, so only
  // the block and the holder are freed.
  if (holder->block && extra) {
    unsigned char* block = static_cast<unsigned char*>(holder->block);
    for (int i = 0; i < extra->propertyCount; ++i) {
      const PropertyDescription* property = extra->properties[i];
      if (!property->isList) continue;
      void* items = nullptr;
      // The item pointer sits as raw bytes at the property's offset, so it is copied out rather
      // than read through a cast that would assume alignment. A list without items may hold null
      // here, which free accepts.
      std::memcpy(&items, block + property->offset, sizeof items);
      std::free(items);
    }
  }
  std::free(holder->block);
  std::free(holder);
}

void releaseExtraElements(ExtraElementList* list) {
  if (!list) return;
  for (int e = 0; e < list->entryCount; ++e) {
    ExtraElement& entry = list->entries[e];
    for (int r = 0; r < entry.count; ++r)
      releaseExtraRecord(entry.records[r], entry.extraProperties);
    std::free(entry.records);
    std::free(entry.name);
    // Must follow the record loop, which uses these descriptions to find the list arrays in each
    // record.
    ply_release_other_properties(entry.extraProperties);
  }
  std::free(list->entries);
  std::free(list);
}

// Frees each text and then the array, so `count` must be the exact number of entries: a smaller
// one leaks the rest, a larger one reads past the array. A null array with a count of 0 is fine.
void releaseTexts(char** texts, int count) {
  for (int i = 0; i < count; ++i) std::free(texts[i]);
  std::free(texts);
}

// Gives a stream that has not been used yet a buffer large enough that a
// whole mesh goes through few system calls; the buffer (null when the stream
// keeps its own) is returned for the caller to keep until the stream closes.
char* attachBuffer(std::FILE* stream) {
  constexpr std::size_t bufferBytes = 1 << 18;
  char* buffer = static_cast<char*>(PLY_ALLOC(bufferBytes));
  // setvbuf is only valid before any other operation on the stream. From here the stream uses
  // these 262,144 bytes, so they may be freed only after fclose.
  if (std::setvbuf(stream, buffer, _IOFBF, bufferBytes) != 0) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

// Opens a file (".ply" appended unless present) with a large stream buffer;
// the buffer and the name the file was opened by are returned for the caller
// to keep.
std::FILE* openBuffered(const char* fileName, const char* mode, char** buffer, char** openedName) {
  char* name = ply_make_file_name(fileName);
  std::FILE* stream = std::fopen(name, mode);
  *buffer = nullptr;
  *openedName = nullptr;
  if (!stream) {
    // errno is read before the name is freed, because a later library call may change it.
    ply_set_open_failure_reason(std::strerror(errno));
    std::free(name);
    return nullptr;
  }
  *openedName = name;
  *buffer = attachBuffer(stream);
  return stream;
}

}  // namespace

PlyFile* ply_new_file(std::FILE* stream) {
  ply_set_host_binary_format();
  ply_verify_type_sizes();
  // Zeroed memory gives null pointers and zero counts, so ply_release_file can also take a record
  // that is only partly filled.
  PlyFile* plyFile = static_cast<PlyFile*>(PLY_ALLOC_ZEROED(sizeof(PlyFile)));
  plyFile->file = stream;
  return plyFile;
}

void ply_work_on(const PlyFile* plyFile) { ply_set_fatal_file_name(plyFile->fileName); }

// Frees the record and what it owns, but neither closes the stream nor frees the stream buffer;
// ply_dispose_file does both.
void ply_release_file(PlyFile* plyFile) {
  // The fatal-error name is cleared before its string is freed, and only when it is this record's,
  // so another file's name stays set.
  if (plyFile->fileName && ply_fatal_file_name() == plyFile->fileName)
    ply_set_fatal_file_name(nullptr);
  std::free(plyFile->fileName);
  for (int i = 0; i < plyFile->elementCount; ++i) releaseElement(plyFile->elements[i]);
  std::free(plyFile->elements);
  releaseTexts(plyFile->comments, plyFile->commentCount);
  releaseTexts(plyFile->objInfo, plyFile->objInfoCount);
  releaseExtraElements(plyFile->extraElements);
  std::free(plyFile);
}

PlyFile* ply_start_output(std::FILE* stream, int elementCount, const char* const* elementNames,
                          PlyFormat format) {
  if (!stream) return nullptr;
  PlyFile* plyFile = ply_new_file(stream);
  // A native request is resolved to the host's concrete format, which ply_new_file has just had
  // set; the record therefore never stores PLY_BINARY_NATIVE here.
  plyFile->format = format == PLY_BINARY_NATIVE ? ply_host_binary_format : format;
  plyFile->version = 1.0f;
  for (int i = 0; i < elementCount; ++i) ply_add_element(plyFile, elementNames[i], 0);
  return plyFile;
}

PlyFile* ply_open_output(const char* fileName, int elementCount, const char* const* elementNames,
                         PlyFormat format, float* version) {
  char* name = ply_make_file_name(fileName);
  std::FILE* stream = std::fopen(name, "wb");
  // A failed fopen is passed on as a null stream, the one case that returns null, so only the name
  // is left to free below.
  PlyFile* plyFile = ply_open_output_stream(stream, elementCount, elementNames, format);
  if (!plyFile) {
    std::free(name);
    return nullptr;
  }
  plyFile->fileName = name;
  if (version) *version = plyFile->version;
  return plyFile;
}

PlyFile* ply_open_output_stream(std::FILE* stream, int elementCount, const char* const* elementNames,
                                PlyFormat format) {
  if (!stream) return nullptr;
  char* buffer = attachBuffer(stream);
  PlyFile* plyFile = ply_start_output(stream, elementCount, elementNames, format);
  // Kept for ply_dispose_file; null when the stream kept its own buffer.
  plyFile->streamBuffer = buffer;
  return plyFile;
}

PlyFile* ply_open_input(const char* fileName, int* elementCount, char*** elementNames) {
  char* buffer = nullptr;
  char* name = nullptr;
  std::FILE* stream = openBuffered(fileName, "rb", &buffer, &name);
  if (!stream) return nullptr;
  PlyFile* plyFile = ply_new_file(stream);
  plyFile->fileName = name;
  bool parsed = false;
  try {
    parsed = ply_read_header(plyFile, elementCount, elementNames);
  } catch (...) {
    // The stream is closed first because it still uses the buffer.
    std::fclose(stream);
    std::free(buffer);
    throw;
  }
  if (!parsed) {
    std::fclose(stream);
    std::free(buffer);
    return nullptr;
  }
  // Until the header is parsed the buffer belongs to this function, which is why both failure
  // paths free the local pointer.
  plyFile->streamBuffer = buffer;
  return plyFile;
}

void ply_dispose_file(PlyFile* plyFile) {
  if (!plyFile) return;
  std::FILE* stream = plyFile->file;
  char* buffer = plyFile->streamBuffer;
  // The name outlives the record for the message of a failed close.
  char* name = plyFile->fileName;
  // Detaching the name keeps ply_release_file from freeing it.
  plyFile->fileName = nullptr;
  ply_release_file(plyFile);
  // fclose writes out what is still buffered, so a full disk may show up only here. A null stream
  // counts as closed.
  const bool closed = !stream || std::fclose(stream) == 0;
  // Saved before free can change errno; used only when the close failed.
  const int closeError = errno;
  std::free(buffer);
  if (!closed) {
    std::fprintf(stderr, "PLY ERROR: fwrite() failed -- aborting.\n");
    ply_set_fatal_file_name(name);
    try {
      ply_fatal_because(1, closeError);
    } catch (...) {
      ply_set_fatal_file_name(nullptr);
      std::free(name);
      throw;
    }
  }
  if (name && ply_fatal_file_name() == name) ply_set_fatal_file_name(nullptr);
  std::free(name);
}

void ply_release_names(char** names, int count) { releaseTexts(names, count); }
