// The process-wide allocator flags and node allocators of the two tree real
// types.
//
// Order of construction and release: the two allocators are defined here, in
// one translation unit, the double trees' first. Explicit specializations
// are not instantiated templates, so their dynamic initialization is ordered
// within this unit: the double allocator is constructed before the float
// one, and at exit (destructors run in reverse order of construction) the
// float allocator frees its blocks first. Their order relative to the
// command-line option objects, which live in another translation unit, is
// not fixed by the language, and it does not matter: neither kind of object
// refers to the other while it is constructed or released, and no static
// initializer of the program builds a tree, so no node is handed out before
// main. The flags are constant-initialized to 0 and so hold their value
// before any dynamic initialization and through every destructor.
#include "geometry/OctNode.h"

template <> std::int32_t OctNode<double>::allocatorEnabled = 0;
template <> std::int32_t OctNode<float>::allocatorEnabled = 0;

template <> Allocator<OctNode<double>> OctNode<double>::nodeAllocator{};
template <> Allocator<OctNode<float>> OctNode<float>::nodeAllocator{};
