// The polygons of a mesh being read, kept flat: the corner indices of all
// polygons one after the other in one array and a corner count per polygon,
// so that reading millions of faces makes no allocation per face. Polygons
// come in runs, each tagged with the caller's note of where it came from.
#ifndef VELMORA_IO_POLYGONINDEXLIST_H
#define VELMORA_IO_POLYGONINDEXLIST_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class PolygonIndexList {
 public:
  void clear() {
    counts_.clear();
    indices_.clear();
    runs_.clear();
    lowest_ = std::numeric_limits<std::int32_t>::max();
    highest_ = std::numeric_limits<std::int32_t>::min();
  }

  void reserve(std::size_t polygons, std::size_t indices) {
    counts_.reserve(counts_.size() + polygons);
    indices_.reserve(indices_.size() + indices);
  }

  // The polygons appended from now on carry `tag`.
  void startRun(std::uint8_t tag) { runs_.push_back(Run{counts_.size(), tag}); }

  // Appends a polygon of n corners (polygons have at most 255: a face keeps
  // the low 8 bits of its count, grids give quadrilaterals and strips
  // triangles). Needs a run started.
  void append(const std::int32_t* items, std::uint8_t n) {
    counts_.push_back(n);
    for (int i = 0; i < n; ++i) {
      const std::int32_t index = items[i];
      lowest_ = std::min(lowest_, index);
      highest_ = std::max(highest_, index);
      indices_.push_back(index);
    }
  }

  std::size_t size() const { return counts_.size(); }

  // True when every corner index lies in 0 .. vertexCount - 1.
  bool indicesBelow(std::size_t vertexCount) const {
    return indices_.empty() ||
           (lowest_ >= 0 && static_cast<std::size_t>(highest_) < vertexCount);
  }

  // Calls visit(corners, corner count, tag) for every polygon in order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    const std::int32_t* corners = indices_.data();
    std::size_t run = 0;
    for (std::size_t p = 0; p < counts_.size(); ++p) {
      while (run + 1 < runs_.size() && runs_[run + 1].firstPolygon <= p) ++run;
      visit(corners, static_cast<int>(counts_[p]), runs_[run].tag);
      corners += counts_[p];
    }
  }

 private:
  struct Run {
    std::size_t firstPolygon;
    std::uint8_t tag;
  };
  std::vector<std::uint8_t> counts_;
  std::vector<std::int32_t> indices_;
  std::vector<Run> runs_;
  std::int32_t lowest_ = std::numeric_limits<std::int32_t>::max();
  std::int32_t highest_ = std::numeric_limits<std::int32_t>::min();
};

#endif
