#pragma once
// The triangle box index: a two-way tree of axis-aligned boxes over the triangles of one
// mesh, private to the analysis. Nodes live in one flat sequence in pre-order (a node
// before its children, the lower subtree before the upper); every node covers a
// contiguous range of `order`, a permutation of the triangle numbers. A node holding at
// most 16 triangles is a leaf; an internal node splits its range at the middle position,
// lower half the smaller for an odd count. Boxes overlap unless separated by more than
// 1e-9 on some axis, so touching boxes overlap.

#include "print_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {
namespace {

struct Box {
    Point min;
    Point max;
};

struct BoxNode {
    Box bounds;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
};

// Boxes touching, or apart by at most 1e-9 on every axis, overlap. A NaN on either side
// makes every comparison false, so such a box overlaps everything: the exact test then
// decides, and it never reports a pair with a NaN corner.
inline bool boxesOverlap(const Box& a, const Box& b)
{
    constexpr double tolerance = 1e-9;
    return !(a.min.x > b.max.x + tolerance || b.min.x > a.max.x + tolerance || a.min.y > b.max.y + tolerance ||
             b.min.y > a.max.y + tolerance || a.min.z > b.max.z + tolerance || b.min.z > a.max.z + tolerance);
}

inline double axisValue(const Point& point, int axis)
{
    return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

// Strict weak order on (key, triangle number): smaller key first, equal keys by the
// smaller number. NaN keys, which plain `<` cannot order, go last, so sorting and
// selection stay well defined for any input; for other keys this is exactly `<`.
inline bool keyBefore(double keyA, std::uint32_t triangleA, double keyB, std::uint32_t triangleB)
{
    const bool nanA = std::isnan(keyA);
    const bool nanB = std::isnan(keyB);
    if (nanA || nanB)
        return nanA == nanB ? triangleA < triangleB : nanB;
    if (keyA != keyB)
        return keyA < keyB;
    return triangleA < triangleB;
}

struct BoxIndex {
    // Leaves hold at most this many triangles; the range is scanned instead of split.
    static constexpr std::uint64_t leafSize = 16;

    const std::vector<Box>& boxes;
    std::vector<std::uint32_t> order;
    std::vector<BoxNode> nodes;

    // The boxes are indexed by triangle number, are not owned and must outlive the index.
    // Triangle numbers are 32-bit here; the analysis never builds an index over more.
    explicit BoxIndex(const std::vector<Box>& triangleBoxes) : boxes(triangleBoxes)
    {
        const std::uint64_t count = boxes.size();
        order.resize(count);
        for (std::uint64_t position = 0; position < count; ++position)
            order[position] = static_cast<std::uint32_t>(position);
        if (count > 0) {
            // A full binary tree over count / 8 leaves at most has fewer than count / 4 nodes.
            nodes.reserve(count / 4 + 1);
            build(0, count);
        }
    }

    // Needs end - begin >= 1. Returns the number of the node it appended.
    std::int32_t build(std::uint64_t begin, std::uint64_t end)
    {
        const auto number = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(BoxNode{});
        Box bounds = boxes[order[begin]];
        for (std::uint64_t position = begin + 1; position < end; ++position) {
            const Box& box = boxes[order[position]];
            bounds.min.x = box.min.x < bounds.min.x ? box.min.x : bounds.min.x;
            bounds.min.y = box.min.y < bounds.min.y ? box.min.y : bounds.min.y;
            bounds.min.z = box.min.z < bounds.min.z ? box.min.z : bounds.min.z;
            bounds.max.x = box.max.x > bounds.max.x ? box.max.x : bounds.max.x;
            bounds.max.y = box.max.y > bounds.max.y ? box.max.y : bounds.max.y;
            bounds.max.z = box.max.z > bounds.max.z ? box.max.z : bounds.max.z;
        }
        nodes[number].bounds = bounds;
        nodes[number].begin = begin;
        nodes[number].end = end;
        if (end - begin <= leafSize)
            return number;

        // Ties go to the lower axis: y only when strictly wider than x, z only when
        // strictly wider than both.
        const double extentX = bounds.max.x - bounds.min.x;
        const double extentY = bounds.max.y - bounds.min.y;
        const double extentZ = bounds.max.z - bounds.min.z;
        int axis = 0;
        double widest = extentX;
        if (extentY > widest) {
            axis = 1;
            widest = extentY;
        }
        if (extentZ > widest)
            axis = 2;

        const std::uint64_t mid = begin + (end - begin) / 2;
        // The key is min + max on the axis (the sum, not the centre); equal keys put the
        // smaller triangle number in the lower half.
        std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin),
                         order.begin() + static_cast<std::ptrdiff_t>(mid),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [this, axis](std::uint32_t a, std::uint32_t b) {
                             const Box& boxA = boxes[a];
                             const Box& boxB = boxes[b];
                             return keyBefore(axisValue(boxA.min, axis) + axisValue(boxA.max, axis), a,
                                              axisValue(boxB.min, axis) + axisValue(boxB.max, axis), b);
                         });

        const std::int32_t lower = build(begin, mid);
        const std::int32_t upper = build(mid, end);
        // The node sequence grew in the calls above: address the node by number again.
        nodes[number].left = lower;
        nodes[number].right = upper;
        return number;
    }

    // Calls visit(triangle) for every triangle whose box overlaps the query box: depth
    // first, lower half before upper, within a leaf in position order. Each triangle at
    // most once per query; the triangle owning the query box is not excluded.
    template <typename Visit>
    void queryNode(std::int32_t node, const Box& query, Visit& visit) const
    {
        const BoxNode& current = nodes[static_cast<std::size_t>(node)];
        if (!boxesOverlap(current.bounds, query))
            return;
        if (current.left < 0) {
            for (std::uint64_t position = current.begin; position < current.end; ++position) {
                const std::uint32_t triangle = order[position];
                if (boxesOverlap(boxes[triangle], query))
                    visit(std::uint64_t{triangle});
            }
            return;
        }
        queryNode(current.left, query, visit);
        queryNode(current.right, query, visit);
    }
};

} // namespace
} // namespace ZedirOruveved
