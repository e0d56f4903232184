// Properties and elements that a caller does not read into its own records:
// the layout of the extra block, and elements read whole and set aside.
#include <cstdio>
#include <cstdlib>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyMemory.h"

// Gathers what the caller did not ask for. The layout step gives each property whose stored flag
// is clear a place in one extra block. ply_get_other_properties runs it on the element it makes
// current and returns copies of those properties, and ply_get_other_element uses that to read
// whole records into holders. The flags must be settled before the layout runs.
void ply_layout_extra_properties(PlyFile* plyFile) {
  ElementDescription* element = plyFile->currentElement;
  constexpr int pointerBytes = 8;
  static_assert(sizeof(void*) <= pointerBytes, "an item pointer fits its slot");
  // Going from the largest size to the smallest keeps each item aligned without padding: an
  // unflagged uchar, float and double land at 12, 8 and 0, and the block size is 13.
  static const int passSizes[] = {8, 4, 2, 1};
  int offset = 0;
  for (const int passSize : passSizes) {
    for (int i = 0; i < element->propertyCount; ++i) {
      if (element->storedFlags[i]) continue;
      PropertyDescription* property = element->properties[i];
      // Extra items keep their file type in memory, so no value is narrowed on the way.
      property->memoryType = property->fileType;
      property->countMemoryType = property->countFileType;
      if (property->isList) {
        // A list takes two places, a pointer in the first pass and its count in the pass of the
        // count's size: with a uchar count alone in the block, offsets 0 and 8.
        if (passSize == pointerBytes) {
          property->offset = offset;
          offset += pointerBytes;
        }
        if (passSize == ply_type_size(property->countFileType)) {
          property->countOffset = offset;
          offset += passSize;
        }
      } else if (passSize == ply_type_size(property->fileType)) {
        property->offset = offset;
        offset += passSize;
      }
    }
  }
  element->extraSize = offset;
}

ExtraProperties* ply_get_other_properties(PlyFile* plyFile, const char* elementName,
                                          int extraOffset) {
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  if (!element) {
    std::fprintf(stderr, "ply_get_other_properties: Can't find element '%s'\n", elementName);
    return nullptr;
  }
  plyFile->currentElement = element;
  element->extraOffset = extraOffset;
  ply_layout_extra_properties(plyFile);

  ExtraProperties* extra = static_cast<ExtraProperties*>(PLY_ALLOC_ZEROED(sizeof(ExtraProperties)));
  extra->name = PLY_COPY_TEXT(element->name);
  extra->size = element->extraSize;
  for (int i = 0; i < element->propertyCount; ++i) {
    // The copies are made after the layout, so they carry the offsets and memory types it
    // assigned.
    if (element->storedFlags[i]) continue;
    extra->properties = PLY_GROW(extra->properties, extra->propertyCount);
    extra->properties[extra->propertyCount++] = ply_copy_property(*element->properties[i]);
  }
  // With nothing left over, -1 replaces the caller's offset; the result is still non-null, with no
  // properties.
  if (extra->propertyCount == 0) element->extraOffset = -1;
  return extra;
}

void ply_release_other_properties(ExtraProperties* extra) {
  if (!extra) return;
  std::free(extra->name);
  ply_release_properties(extra->properties, extra->propertyCount);
  std::free(extra);
}

ExtraElementList* ply_get_other_element(PlyFile* plyFile, const char* elementName,
                                        int recordCount) {
  ply_work_on(plyFile);
  ElementDescription* element = ply_lookup_element(plyFile, elementName);
  if (!element) {
    std::fprintf(stderr, "ply_get_other_element: can't find element '%s'\n", elementName);
    ply_fatal(-1);
  }
  if (!plyFile->extraElements)
    plyFile->extraElements =
        static_cast<ExtraElementList*>(PLY_ALLOC_ZEROED(sizeof(ExtraElementList)));
  ExtraElementList* list = plyFile->extraElements;
  // Growing may move the array, so the reference is taken afterwards.
  list->entries = PLY_GROW(list->entries, list->entryCount);
  ExtraElement& entry = list->entries[list->entryCount++];
  // A negative count becomes 0 before it is cast to an unsigned size.
  const int count = recordCount > 0 ? recordCount : 0;
  entry.name = PLY_COPY_TEXT(elementName);
  entry.count = count;
  entry.records = static_cast<ExtraRecordHolder**>(
      PLY_ALLOC_ZEROED(sizeof(ExtraRecordHolder*) * static_cast<std::size_t>(count)));
  // The entry is already counted in the list, so the pointer is null should the next call leave by
  // an exception.
  entry.extraProperties = nullptr;
  // This call also makes the element current, which the reads below depend on.
  entry.extraProperties = ply_get_other_properties(plyFile, elementName, 0);
  for (int r = 0; r < count; ++r) {
    // The holder goes into the list before it is filled, so a read that throws does not lose it.
    entry.records[r] = static_cast<ExtraRecordHolder*>(PLY_ALLOC_ZEROED(sizeof(ExtraRecordHolder)));
    ply_get_element(plyFile, entry.records[r]);
  }
  return list;
}
