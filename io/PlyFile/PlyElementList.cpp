// The element and property lists of a PlyFile: appending, finding and
// copying entries.
#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyFileInternal.h"
#include "io/PlyFile/PlyMemory.h"

ElementDescription* ply_add_element(PlyFile* plyFile, const char* name, int count) {
  // Zeroed memory gives the element no properties and null arrays, the state ply_add_property
  // grows from; extraOffset has to start at -1 instead.
  ElementDescription* element =
      static_cast<ElementDescription*>(PLY_ALLOC_ZEROED(sizeof(ElementDescription)));
  element->name = PLY_COPY_TEXT(name);
  element->count = count;
  element->extraOffset = -1;
  plyFile->elements = PLY_GROW(plyFile->elements, plyFile->elementCount);
  plyFile->elements[plyFile->elementCount++] = element;
  return element;
}

PropertyDescription* ply_copy_property(const PropertyDescription& property) {
  PropertyDescription* copy =
      static_cast<PropertyDescription*>(PLY_ALLOC(sizeof(PropertyDescription)));
  *copy = property;
  // The struct assignment copied only the name pointer. The copy needs its own text, because
  // ply_release_property frees it and the source's name may be a string literal.
  copy->name = PLY_COPY_TEXT(property.name);
  return copy;
}

void ply_release_property(PropertyDescription* property) {
  // Frees the name too, so pass only records made by ply_copy_property, not rows of a constant
  // table.
  std::free(const_cast<char*>(property->name));
  std::free(property);
}

void ply_add_property(ElementDescription* element, const PropertyDescription& property,
                      char storedFlag) {
  // Entry i of storedFlags belongs to entry i of properties, so both arrays grow from the same old
  // count, which goes up only once both slots are filled.
  const int count = element->propertyCount;
  element->properties = PLY_GROW(element->properties, count);
  element->storedFlags = PLY_GROW(element->storedFlags, count);
  element->properties[count] = ply_copy_property(property);
  element->storedFlags[count] = storedFlag;
  element->propertyCount = count + 1;
}

void ply_append_text(char*** texts, int* count, const char* text) {
  *texts = PLY_GROW(*texts, *count);
  (*texts)[*count] = PLY_COPY_TEXT(text);
  ++*count;
}

ElementDescription* ply_lookup_element(PlyFile* plyFile, const char* name) {
  // The first element of a name wins; a later duplicate cannot be reached by name.
  for (int i = 0; i < plyFile->elementCount; ++i)
    if (std::strcmp(plyFile->elements[i]->name, name) == 0) return plyFile->elements[i];
  return nullptr;
}

int ply_find_property(const ElementDescription* element, const char* name) {
  for (int i = 0; i < element->propertyCount; ++i)
    if (std::strcmp(element->properties[i]->name, name) == 0) return i;
  return -1;
}

PropertyDescription** ply_query_element(PlyFile* plyFile, const char* elementName,
                                        int* recordCount, int* propertyCount) {
  const ElementDescription* element = ply_lookup_element(plyFile, elementName);
  // An unknown name leaves both outputs unwritten, so callers should set them beforehand.
  if (!element) return nullptr;
  if (recordCount) *recordCount = element->count;
  if (propertyCount) *propertyCount = element->propertyCount;
  // An element without properties still gets a one-slot block, since a zero-size allocation may
  // yield null, which here means that the element was not found.
  const int count = element->propertyCount;
  PropertyDescription** copies =
      static_cast<PropertyDescription**>(PLY_ALLOC(sizeof(PropertyDescription*) * (count ? count : 1)));
  for (int i = 0; i < count; ++i) copies[i] = ply_copy_property(*element->properties[i]);
  return copies;
}

void ply_release_properties(PropertyDescription** properties, int count) {
  // Accepts the null of a failed query; otherwise `count` must be the property count that query
  // reported.
  if (!properties) return;
  for (int i = 0; i < count; ++i) ply_release_property(properties[i]);
  std::free(properties);
}
