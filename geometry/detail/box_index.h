#pragma once
// The triangle box index: a two-way tree of axis-aligned boxes over the triangles of one
// mesh. It serves the analysis's ordered search, which queries it in sweep order so that
// the candidate budget stops at the same pair as the sweep, and, for now, the engine's
// searches across two sets of faces; every other search for overlapping boxes uses the
// box join (geometry/box_self_join.h), whose forEachOverlap answers the same queries.
// Nodes live in one flat sequence in pre-order (a node before its children, the lower
// subtree before the upper); every node covers a contiguous range of `order`, a
// permutation of the triangle numbers. A node holding at most 16 triangles is a leaf; an
// internal node splits its range at the middle position, lower half the smaller for an
// odd count. The leaves test boxes with boxesOverlap's comparisons (geometry/box.h).

#include "sweep_keys.h"

#include "geometry/box.h"
#include "geometry/invariant.h"
#include "geometry/print_mesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {

struct BoxNode {
    Box bounds;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
};

inline double axisValue(const Point& point, int axis)
{
    return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

struct BoxIndex {
    // Leaves hold at most this many triangles; the range is scanned instead of split.
    static constexpr std::uint64_t leafSize = 16;
    // The deepest tree a query walks; its stack holds one pending node per level and one
    // more. Halving 2^32 triangles down to leaves takes 29 levels.
    static constexpr int maximumDepth = 62;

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
        if (count == 0)
            return;
        nodes.reserve(nodeCount(count));
        scratch.resize(count);
        build(0, count);
        std::vector<detail::KeyedTriangle>().swap(scratch);
        // The count allocated up front is the count built; the halving split gives
        // about log2(count / 8) levels, far below the query's stack of pending nodes.
        MORVANE_INVARIANT(nodes.size() == nodeCount(count));
        MORVANE_INVARIANT(depthOf(0) <= maximumDepth);
    }

    // The number of nodes over `count` triangles, so the node sequence is allocated once.
    // Equal halves are counted once; the walk makes at most one call per leaf.
    static std::uint64_t nodeCount(std::uint64_t count)
    {
        if (count <= leafSize)
            return 1;
        const std::uint64_t lower = count / 2;
        const std::uint64_t upper = count - lower;
        const std::uint64_t lowerNodes = nodeCount(lower);
        return 1 + lowerNodes + (upper == lower ? lowerNodes : nodeCount(upper));
    }

    // The levels below `node`, itself included.
    int depthOf(std::int32_t node) const
    {
        const BoxNode& current = nodes[static_cast<std::size_t>(node)];
        return current.left < 0 ? 1 : 1 + std::max(depthOf(current.left), depthOf(current.right));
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

        // Select the lower half by the key min + max on the axis (the sum, not the
        // centre), equal keys by the smaller triangle number, over a contiguous copy of
        // the keys.
        const std::uint64_t mid = begin + (end - begin) / 2;
        for (std::uint64_t position = begin; position < end; ++position) {
            const std::uint32_t triangle = order[position];
            const Box& box = boxes[triangle];
            scratch[position] = {detail::orderedKey(axisValue(box.min, axis) + axisValue(box.max, axis)), triangle};
        }
        std::nth_element(scratch.begin() + static_cast<std::ptrdiff_t>(begin),
                         scratch.begin() + static_cast<std::ptrdiff_t>(mid),
                         scratch.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::uint64_t position = begin; position < end; ++position)
            order[position] = scratch[position].triangle;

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
    template <typename Visit> void queryNode(std::int32_t node, const Box& query, Visit& visit) const
    {
        forEachOverlap(
            node, query, [&](std::uint64_t position) { visit(std::uint64_t{order[position]}); },
            [](std::uint64_t) { return true; });
    }

    // The same walk, reporting positions in `order` instead of triangle numbers, for the
    // positions that `wanted` accepts (checked before the box, so a caller that only
    // keeps some triangles spares the other boxes' tests). Children are tested before
    // they are entered and a leaf's matches are gathered before they are reported, which
    // keeps the walk nearly free of unpredictable branches.
    template <typename Report, typename Wanted>
    void forEachOverlap(std::int32_t node, const Box& query, Report&& report, Wanted&& wanted) const
    {
        const OverlapQuery test(query);
        auto overlaps = [&test](const Box& box) { return test.overlaps(box); };
        if (!overlaps(nodes[static_cast<std::size_t>(node)].bounds))
            return;
        std::int32_t pending[maximumDepth + 2];
        int depth = 0;
        pending[depth++] = node;
        while (depth > 0) {
            const BoxNode& current = nodes[static_cast<std::size_t>(pending[--depth])];
            if (current.left < 0) {
                std::uint64_t matches[leafSize];
                std::uint64_t found = 0;
                for (std::uint64_t position = current.begin; position < current.end; ++position) {
                    if (!wanted(position))
                        continue;
                    matches[found] = position;
                    found += overlaps(boxes[order[position]]) ? 1 : 0;
                }
                for (std::uint64_t i = 0; i < found; ++i)
                    report(matches[i]);
                continue;
            }
            // The upper half waits below the lower one, so the lower half is walked first.
            // At most one pending node per level above and the current one's two children.
            MORVANE_INVARIANT(depth + 2 <= static_cast<int>(sizeof pending / sizeof pending[0]));
            pending[depth] = current.right;
            depth += overlaps(nodes[static_cast<std::size_t>(current.right)].bounds) ? 1 : 0;
            pending[depth] = current.left;
            depth += overlaps(nodes[static_cast<std::size_t>(current.left)].bounds) ? 1 : 0;
        }
    }

    // The selection keys of the range being split; empty except while building.
    std::vector<detail::KeyedTriangle> scratch;
};

} // namespace ZedirOruveved
