// Reading records: property requests and the ASCII and binary record walks.
#include <cstdio>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyItems.h"
#include "io/PlyFile/PlyLineReader.h"
#include "io/PlyFile/PlyMemory.h"
#include "io/PlyFile/PlyStream.h"

namespace {

// Lists whose items take more bytes than this are checked against the rest
// of the file before their item array is made.
constexpr long long unCheckedListBytes = 1 << 16;

[[noreturn]] void negativeListCount(const ElementDescription* element, int count) {
  std::fprintf(stderr, "ply_get_element: negative list count (%d) in element '%s'\n", count,
               element->name);
  ply_fatal(-1);
}

// The words of one ASCII record line, taken in order.
class AsciiItems {
 public:
  AsciiItems(const ElementDescription* element, char** words, int wordCount)
      : element_(element), words_(words), wordCount_(wordCount) {}

  // A word that is not one number and nothing else (a decimal comma, a unit
  // or other characters after the number) makes the record malformed: read
  // at its start, it would give a wrong value without a word.
  ply_detail::Item next(PlyScalarType type, const PropertyDescription* property) {
    if (next_ >= wordCount_) tooFewWords();
    const char* word = words_[next_++];
    bool whole = true;
    const ply_detail::Item item = ply_detail::asciiItem(word, type, &whole);
    if (!whole) {
      const bool integer = type != PLY_FLOAT && type != PLY_DOUBLE && type != PLY_FLOAT32 && type != PLY_FLOAT64;
      std::fprintf(stderr, "ply_get_element: \"%s\" in record %d of element '%s' (property '%s') is not %s\n",
                   word, element_->recordsRead, element_->name, property->name,
                   integer ? "a decimal integer" : "a number");
      ply_fatal(-1);
    }
    return item;
  }

  // Fails unless `count` more items of the type are on the line.
  void expect(int count, PlyScalarType /*type*/) {
    if (count > wordCount_ - next_) tooFewWords();
  }

 private:
  [[noreturn]] void tooFewWords() const {
    std::fprintf(stderr,
                 "ply_get_element: a record of element '%s' has fewer items than its "
                 "properties need\n",
                 element_->name);
    ply_fatal(-1);
  }

  const ElementDescription* element_;
  char** words_;
  int wordCount_;
  int next_ = 0;
};

// The items of one binary record, read from the stream in order.
class BinaryItems {
 public:
  BinaryItems(std::FILE* stream, PlyFormat format) : stream_(stream), format_(format) {}

  ply_detail::Item next(PlyScalarType type, const PropertyDescription* /*property*/) {
    return ply_detail::binaryItem(stream_, format_, type);
  }

  // Fails, as a read past the end would, unless the stream still holds
  // `count` items of the type.
  void expect(int count, PlyScalarType type) {
    const long long bytes = static_cast<long long>(count) * ply_type_size(type);
    if (count > 0 && bytes == 0) ply_detail::freadFailed();
    if (bytes <= unCheckedListBytes) return;
    const long long left = ply_stream_bytes_left(stream_);
    if (left >= 0 && bytes > left) ply_detail::freadFailed();
  }

 private:
  std::FILE* stream_;
  PlyFormat format_;
};

void storePointer(unsigned char* address, void* pointer) {
  std::memcpy(address, &pointer, sizeof pointer);
}

// The walk shared by both storage formats: every property of the element in
// order, into the caller's record when requested, else into the extra block
// when there is one, else read and dropped.
template <class Items>
void readProperties(const ElementDescription* element, unsigned char* record,
                    unsigned char* extraBlock, Items& items) {
  for (int i = 0; i < element->propertyCount; ++i) {
    const PropertyDescription* property = element->properties[i];
    unsigned char* base = element->storedFlags[i] ? record : extraBlock;
    if (!property->isList) {
      const ply_detail::Item item = items.next(property->fileType, property);
      if (base) ply_detail::storeItem(base + property->offset, property->memoryType, item);
      continue;
    }
    const ply_detail::Item countItem = items.next(property->countFileType, property);
    if (base)
      ply_detail::storeItem(base + property->countOffset, property->countMemoryType, countItem);
    const int count = countItem.intValue();
    if (count < 0) negativeListCount(element, count);
    items.expect(count, property->fileType);
    if (!base) {
      for (int k = 0; k < count; ++k) items.next(property->fileType, property);
      continue;
    }
    if (count == 0) {
      storePointer(base + property->offset, nullptr);
      continue;
    }
    const int itemSize = ply_type_size(property->memoryType);
    unsigned char* itemArray =
        static_cast<unsigned char*>(PLY_ALLOC(static_cast<std::size_t>(count) * itemSize));
    storePointer(base + property->offset, itemArray);
    for (int k = 0; k < count; ++k)
      ply_detail::storeItem(itemArray + static_cast<std::size_t>(k) * itemSize,
                            property->memoryType, items.next(property->fileType, property));
  }
}

// The current element; a read with none selected is a caller's error.
ElementDescription* currentElementToRead(PlyFile* plyFile) {
  if (!plyFile->currentElement) {
    std::fprintf(stderr, "ply_get_element: no element selected\n");
    ply_fatal(-1);
  }
  return plyFile->currentElement;
}

// The new extra block of a record, its pointer stored in the record; null
// when the element keeps no extra properties.
unsigned char* makeExtraBlock(const ElementDescription* element, unsigned char* record) {
  if (element->extraOffset == -1) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(PLY_ALLOC_ZEROED(element->extraSize));
  storePointer(record + element->extraOffset, block);
  return block;
}

}  // namespace

int ply_request_property(PlyFile* plyFile, const char* elementName,
                         const PropertyDescription* request) {
  ply_work_on(plyFile);
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  if (!element) return 0;
  plyFile->currentElement = element;
  const int index = ply_find_property(element, request->name);
  if (index < 0) return 0;
  PropertyDescription* property = element->properties[index];
  // A list read into a scalar's place (or the other way round) would write
  // past the caller's field or hand it a number as an item pointer.
  if ((property->isList != 0) != (request->isList != 0)) {
    std::fprintf(stderr, "ply_request_property: property '%s' of element '%s' is %s in the file\n",
                 property->name, element->name, property->isList ? "a list" : "not a list");
    ply_fatal(-1);
  }
  property->memoryType = request->memoryType;
  property->offset = request->offset;
  property->countMemoryType = request->countMemoryType;
  property->countOffset = request->countOffset;
  element->storedFlags[index] = 1;
  return 1;
}

void ply_get_element_ascii(PlyFile* plyFile, void* record) {
  ply_work_on(plyFile);
  const ElementDescription* element = currentElementToRead(plyFile);
  unsigned char* bytes = static_cast<unsigned char*>(record);
  unsigned char* extraBlock = makeExtraBlock(element, bytes);
  int wordCount = 0;
  char* line = nullptr;
  char** words = ply_read_line_words(plyFile->file, &wordCount, &line);
  if (!words) {
    std::fprintf(stderr, "ply_get_element: unexpected end of file\n");
    ply_fatal(-1);
  }
  AsciiItems items(element, words, wordCount);
  readProperties(element, bytes, extraBlock, items);
  ++plyFile->currentElement->recordsRead;
}

void ply_get_element_binary(PlyFile* plyFile, void* record) {
  ply_work_on(plyFile);
  const ElementDescription* element = currentElementToRead(plyFile);
  unsigned char* bytes = static_cast<unsigned char*>(record);
  unsigned char* extraBlock = makeExtraBlock(element, bytes);
  BinaryItems items(plyFile->file, plyFile->format);
  readProperties(element, bytes, extraBlock, items);
  ++plyFile->currentElement->recordsRead;
}

void ply_get_element(PlyFile* plyFile, void* record) {
  if (plyFile->format == PLY_ASCII)
    ply_get_element_ascii(plyFile, record);
  else
    ply_get_element_binary(plyFile, record);
}
