// Groups of input triangles for the surface integrals of a colour octree:
// each triangle is measured in one group (for example the connected part
// of the mesh it belongs to), or in none when its colour function carries
// no colour evidence (no scan saw the triangle). Groupless triangles add
// nothing to the per-group integrals and take no part in the value term of
// the system. With no groups set, every triangle is in group 0 of 1.
#ifndef VELMORA_SOLVER_TRIANGLEGROUPS_H
#define VELMORA_SOLVER_TRIANGLEGROUPS_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TriangleGroups {
 public:
  static constexpr std::int32_t none = -1;

  // Every triangle in group 0 of 1.
  TriangleGroups() = default;
  // groupOf[t] is the group of input triangle t, 0 .. count - 1, or none.
  TriangleGroups(std::vector<std::int32_t> groupOf, std::int32_t count)
      : groupOf_(std::move(groupOf)), count_(count) {
    for (std::int32_t g : groupOf_)
      if (g == none) anyWithout_ = true;
  }

  std::int32_t count() const { return count_; }
  std::int32_t of(std::int32_t triangle) const {
    return groupOf_.empty() ? 0 : groupOf_[static_cast<std::size_t>(triangle)];
  }
  // True when some triangle is in no group.
  bool anyWithoutGroup() const { return anyWithout_; }

 private:
  std::vector<std::int32_t> groupOf_;
  std::int32_t count_ = 1;
  bool anyWithout_ = false;
};

#endif
