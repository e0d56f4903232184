// The caller's record for one list property of int items, as the readers
// request it: the count, in the count type asked for, and the item array
// that the library makes (null for an empty list). The array is released
// with the record, so a read that fails part way through a record (a fatal
// error that leaves by an exception) loses nothing.
#ifndef VELMORA_IO_PLYLISTRECORD_H
#define VELMORA_IO_PLYLISTRECORD_H

#include <cstdint>
#include <cstdlib>

template <class Count>
struct PlyListRecord {
  Count count = 0;
  std::int32_t* items = nullptr;

  PlyListRecord() = default;
  PlyListRecord(const PlyListRecord&) = delete;
  PlyListRecord& operator=(const PlyListRecord&) = delete;
  ~PlyListRecord() { std::free(items); }
};

#endif
