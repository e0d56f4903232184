// Writing records of the current element.
#include <cstdio>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyItems.h"

namespace {

// Copies the pointer out with memcpy because its offset in a caller's record need not be aligned
// for a pointer.
const unsigned char* loadPointer(const unsigned char* address) {
  const unsigned char* pointer = nullptr;
  std::memcpy(&pointer, address, sizeof pointer);
  return pointer;
}

class AsciiWriter {
 public:
  explicit AsciiWriter(std::FILE* stream) : stream_(stream) {}
  void put(const ply_detail::Item& item, PlyScalarType type) {
    ply_detail::writeAsciiItem(stream_, item, type);
  }
  void endRecord() {
    if (!ply_stream_put(stream_, '\n')) ply_detail::fprintfFailed();
  }

 private:
  std::FILE* stream_;
};

// Covers both binary byte orders: the format goes along with each item, so the order is settled
// per item and not here.
class BinaryWriter {
 public:
  BinaryWriter(std::FILE* stream, PlyFormat format) : stream_(stream), format_(format) {}
  void put(const ply_detail::Item& item, PlyScalarType type) {
    ply_detail::writeBinaryItem(stream_, format_, item, type);
  }
  // Binary records follow one another with no separator, so nothing is written.
  void endRecord() {}

 private:
  std::FILE* stream_;
  PlyFormat format_;
};

// Writes the values in the order of the element's property table. The writer is a template
// parameter, so the format is tested once per record and not once per value.
template <class Writer>
void writeProperties(const ElementDescription* element, const unsigned char* record,
                     Writer& writer) {
  const unsigned char* extraBlock = nullptr;
  for (int i = 0; i < element->propertyCount; ++i) {
    const PropertyDescription* property = element->properties[i];
    const unsigned char* base = record;
    if (!element->storedFlags[i]) {
      // Loaded at the first property the caller does not store, and then kept for the rest of the
      // record. A record that is stored whole never uses extraOffset, which may then be -1.
      if (!extraBlock) extraBlock = loadPointer(record + element->extraOffset);
      base = extraBlock;
    }
    if (!property->isList) {
      writer.put(ply_detail::storedItem(base + property->offset, property->memoryType),
                 property->fileType);
      continue;
    }
    // The count has its own memory and file types and goes out ahead of the items.
    const ply_detail::Item countItem =
        ply_detail::storedItem(base + property->countOffset, property->countMemoryType);
    writer.put(countItem, property->countFileType);
    const int count = static_cast<int>(countItem.uintValue());
    // With a count of 0 the loop below does not run, so this pointer is not followed and may be
    // null.
    const unsigned char* items = loadPointer(base + property->offset);
    // The step follows the memory type, not the file type: int items written as uchar still lie 4
    // bytes apart, so item 3 is read at byte 12.
    const int itemSize = ply_type_size(property->memoryType);
    for (int k = 0; k < count; ++k)
      writer.put(ply_detail::storedItem(items + static_cast<std::size_t>(k) * itemSize,
                                 property->memoryType),
                 property->fileType);
  }
  writer.endRecord();
}

}  // namespace

void ply_write_record(PlyFile* plyFile, const void* record) {
  ply_work_on(plyFile);
  const ElementDescription* element = plyFile->currentElement;
  if (!element) {
    std::fprintf(stderr, "ply_write_record: no element selected\n");
    // Control must not come back from this call, since the element is dereferenced below.
    ply_fatal(-1);
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  if (plyFile->format == PLY_ASCII) {
    AsciiWriter writer(plyFile->file);
    writeProperties(element, bytes, writer);
  } else {
    BinaryWriter writer(plyFile->file, plyFile->format);
    writeProperties(element, bytes, writer);
  }
}
