// Grouping of placed items (samples or triangles) by the node they were
// placed in, so that each node's items form one range of a single array.
//
// While items are added, a node's bucket number lives in its functionIndex
// field (-1: no bucket yet); buckets are numbered in order of first
// arrival. Grouping is a counting sort by bucket, stable by item: items
// keep their input order inside a node, so the result does not depend on a
// library's sort. It gives every bucket node its range and sets its
// functionIndex back to -1.
#ifndef VELMORA_SOLVER_NODEBUCKETING_H
#define VELMORA_SOLVER_NODEBUCKETING_H

#include <cstdint>
#include <vector>

#include "geometry/OctNode.h"

struct NodeItemPair {
  std::int32_t nodeIndex;  // the node's bucket number
  std::int32_t itemIndex;  // the item's index in input order
};

template <class Real>
class NodeBucketing {
 public:
  // After group(): sorted by (nodeIndex, itemIndex); pairs[l].itemIndex is
  // the input item that goes to position l of the grouped list.
  std::vector<NodeItemPair> pairs;

  void reserve(std::size_t itemCount) { pairs.reserve(itemCount); }

  // Records the next item (input order) as placed in node.
  void add(OctNode<Real>* node) {
    std::int32_t& bucket = node->data.functionIndex;
    if (bucket == -1) {
      bucket = static_cast<std::int32_t>(nodes_.size());
      nodes_.push_back(node);
    }
    pairs.push_back(NodeItemPair{bucket, static_cast<std::int32_t>(pairs.size())});
  }

  // Sorts the pairs by bucket and gives each bucket node the range of its
  // items in the grouped list; bucket numbers are cleared.
  void group() {
    const std::size_t bucketCount = nodes_.size();
    std::vector<std::int32_t> start(bucketCount + 1, 0);
    for (const NodeItemPair& pair : pairs) ++start[static_cast<std::size_t>(pair.nodeIndex) + 1];
    for (std::size_t b = 0; b < bucketCount; ++b) start[b + 1] += start[b];
    std::vector<NodeItemPair> sorted(pairs.size());
    std::vector<std::int32_t> next(start.begin(), start.end() - 1);
    for (const NodeItemPair& pair : pairs) {
      std::int32_t& position = next[static_cast<std::size_t>(pair.nodeIndex)];
      sorted[static_cast<std::size_t>(position++)] = pair;
    }
    pairs.swap(sorted);
    for (std::size_t b = 0; b < bucketCount; ++b) {
      OctNodeData& data = nodes_[b]->data;
      data.itemStart = start[b];
      data.itemEnd = start[b + 1];
      data.functionIndex = -1;
    }
    nodes_.clear();
    nodes_.shrink_to_fit();
  }

 private:
  std::vector<OctNode<Real>*> nodes_;  // bucket number -> node
};

#endif
