// The polygons of a mesh being read, kept flat: every polygon is a run of
// vertex indices in one shared array, so that reading millions of faces
// makes no allocation per face.
#ifndef VELMORA_IO_POLYGONINDEXLIST_H
#define VELMORA_IO_POLYGONINDEXLIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

class PolygonIndexList {
 public:
  // Sets the number of polygons: new ones are empty, those beyond are dropped.
  void resize(std::size_t count) { entries_.resize(count, Entry{0, 0, 0}); }

  // Replaces polygon k by the n indices (a replaced polygon's old indices
  // stay in the shared array unused). `tag` is the caller's note of where
  // the polygon came from.
  void set(std::size_t k, const std::int32_t* items, std::uint8_t n, std::uint8_t tag) {
    entries_[k] = Entry{static_cast<std::int64_t>(indices_.size()), n, tag};
    push(items, n);
  }

  void append(const std::int32_t* items, std::uint8_t n, std::uint8_t tag) {
    entries_.push_back(Entry{static_cast<std::int64_t>(indices_.size()), n, tag});
    push(items, n);
  }

  void reserve(std::size_t polygons, std::size_t indices) {
    entries_.reserve(entries_.size() + polygons);
    indices_.reserve(indices_.size() + indices);
  }

  void clear() {
    entries_.clear();
    indices_.clear();
  }

  std::size_t size() const { return entries_.size(); }
  // The corner count of polygon k and its first index.
  int cornerCount(std::size_t k) const { return entries_[k].size; }
  const std::int32_t* corners(std::size_t k) const { return indices_.data() + entries_[k].start; }
  std::uint8_t tag(std::size_t k) const { return entries_[k].tag; }

 private:
  // One at a time: cheaper than a range insert for the few corners of a face.
  void push(const std::int32_t* items, std::uint8_t n) {
    for (int i = 0; i < n; ++i) indices_.push_back(items[i]);
  }

  // Polygons have at most 255 corners: a face keeps the low 8 bits of its
  // count, grids give quadrilaterals and strips triangles.
  struct Entry {
    std::int64_t start;
    std::uint8_t size;
    std::uint8_t tag;
  };
  std::vector<Entry> entries_;
  std::vector<std::int32_t> indices_;
};

#endif
