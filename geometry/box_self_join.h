#pragma once
// Every pair of overlapping boxes in one set, each unordered pair found once: the boxes
// are put in Morton order of their centres, grouped into leaves of 8 consecutive boxes,
// and a binary tree is built bottom-up over the leaves (level 0 the leaves, level k + 1
// pairing the nodes 2i and 2i + 1 of level k; an odd last node has one child). The tree is
// then joined with itself: a node with itself is its two children with themselves and
// with each other, two nodes whose bounds are separated hold no pair. The overlap test is
// boxesOverlap (touching counts; 1e-9 of slack). Boxes must be finite: node bounds are
// unions made by comparisons, which a NaN would escape.
// Boxes may also carry a group (the shells of a mesh): they are then ordered group by
// group, Morton order within a group, and the join across groups skips every node that
// holds one group only, so pairs within a group cost nothing.
// The analysis, the engine's checks and the shell structure share it.

#include "geometry/box.h"
#include "geometry/invariant.h"
#include "geometry/print_mesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {

class BoxSelfJoin {
  public:
    // The boxes are numbered 0 .. count - 1 and given by boxOf(number), which is called
    // three times per box; the join keeps a copy in its own order.
    template <typename BoxOf> BoxSelfJoin(std::size_t count, BoxOf&& boxOf)
    {
        build(count, boxOf, [](std::size_t) { return std::uint32_t{0}; });
    }

    // The same over grouped boxes: groupOf(number) is the box's group, called once per box.
    template <typename BoxOf, typename GroupOf> BoxSelfJoin(std::size_t count, BoxOf&& boxOf, GroupOf&& groupOf)
    {
        grouped_ = true;
        build(count, boxOf, groupOf);
    }

    // Calls visit(a, b) (box numbers, a != b) once for every unordered pair of
    // overlapping boxes, in no specified order and either way round. visit returns false
    // to stop the join; forEachPair then returns false too.
    template <typename Visit> bool forEachPair(Visit&& visit) const
    {
        if (levels_.empty())
            return true;
        const auto top = static_cast<int>(levels_.size()) - 1;
        return selfJoin<false>(top, 0, visit);
    }

    // The same for the pairs whose boxes lie in different groups (grouped boxes only).
    template <typename Visit> bool forEachPairAcrossGroups(Visit&& visit) const
    {
        MORVANE_INVARIANT(grouped_);
        if (levels_.empty())
            return true;
        const auto top = static_cast<int>(levels_.size()) - 1;
        return selfJoin<true>(top, 0, visit);
    }

    // A share of the join's work, for dividing it among threads: the pairs within one
    // node (`within`), or the pairs with one box under node a and the other under node b.
    struct Piece {
        int levelA = 0;
        std::size_t a = 0;
        int levelB = 0;
        std::size_t b = 0;
        bool within = true;
    };

    // Divides the pairs into about `wanted` pieces or more (fewer on a small tree) that
    // together hold every pair of forEachPair exactly once. Pieces whose two nodes are
    // separated are left out. Each piece may then be joined on any thread
    // (forEachPairIn); the join is only read.
    std::vector<Piece> pieces(std::size_t wanted) const
    {
        std::vector<Piece> current;
        if (levels_.empty())
            return current;
        current.push_back(Piece{static_cast<int>(levels_.size()) - 1, 0, 0, 0, true});
        std::vector<Piece> next;
        while (current.size() < wanted) {
            next.clear();
            bool divided = false;
            for (const Piece& piece : current) {
                if (piece.within) {
                    if (piece.levelA == 0) {
                        next.push_back(piece);
                        continue;
                    }
                    divided = true;
                    const int below = piece.levelA - 1;
                    const std::size_t lower = 2 * piece.a;
                    next.push_back(Piece{below, lower, 0, 0, true});
                    if (lower + 1 < nodesAt(below)) {
                        next.push_back(Piece{below, lower + 1, 0, 0, true});
                        if (boxesOverlap(boundsOf(below, lower), boundsOf(below, lower + 1)))
                            next.push_back(Piece{below, lower, below, lower + 1, false});
                    }
                    continue;
                }
                if (piece.levelA == 0 && piece.levelB == 0) {
                    next.push_back(piece);
                    continue;
                }
                // Divide the higher node, as the join itself does.
                divided = true;
                const bool divideA = piece.levelA >= piece.levelB;
                const int level = divideA ? piece.levelA - 1 : piece.levelB - 1;
                const std::size_t first = 2 * (divideA ? piece.a : piece.b);
                for (std::size_t child = first; child < first + 2 && child < nodesAt(level); ++child) {
                    const Piece part = divideA ? Piece{level, child, piece.levelB, piece.b, false}
                                               : Piece{piece.levelA, piece.a, level, child, false};
                    if (boxesOverlap(boundsOf(part.levelA, part.a), boundsOf(part.levelB, part.b)))
                        next.push_back(part);
                }
            }
            current.swap(next);
            if (!divided)
                break;
        }
        return current;
    }

    // The pairs of one piece, as forEachPair reports them.
    template <typename Visit> bool forEachPairIn(const Piece& piece, Visit&& visit) const
    {
        return piece.within ? selfJoin<false>(piece.levelA, piece.a, visit)
                            : join<false>(piece.levelA, piece.a, piece.levelB, piece.b, visit);
    }

    // Calls visit(number) for every box that overlaps `query`, in no specified order.
    template <typename Visit> void forEachOverlap(const Box& query, Visit&& visit) const
    {
        if (levels_.empty())
            return;
        const OverlapQuery test(query);
        struct Pending {
            int level;
            std::size_t node;
        };
        Pending pending[2 * 34];
        int depth = 0;
        pending[depth++] = {static_cast<int>(levels_.size()) - 1, 0};
        while (depth > 0) {
            const Pending current = pending[--depth];
            if (!test.overlaps(boundsOf(current.level, current.node)))
                continue;
            if (current.level == 0) {
                const std::size_t end = leafEnd(current.node);
                for (std::size_t i = leafBegin(current.node); i < end; ++i)
                    if (test.overlaps(sorted_[i]))
                        visit(number_[i]);
                continue;
            }
            // One pending sibling per level at most, and the two children of the current.
            MORVANE_INVARIANT(depth + 2 <= static_cast<int>(sizeof pending / sizeof pending[0]));
            const std::size_t lower = 2 * current.node;
            if (lower + 1 < nodesAt(current.level - 1))
                pending[depth++] = {current.level - 1, lower + 1};
            pending[depth++] = {current.level - 1, lower};
        }
    }

  private:
    static constexpr std::uint32_t leafSize = 8;
    // Morton cells per axis: 10 bits each, 30 in all.
    static constexpr std::uint32_t cellsPerAxis = 1024;

    std::vector<Box> sorted_;              // the boxes in Morton order
    std::vector<std::uint32_t> number_;    // the box number at each sorted position
    std::vector<std::vector<Box>> levels_; // node bounds, level 0 the leaves
    // With groups: the group at each sorted position, and per node its one group or
    // `mixed` when it holds several.
    static constexpr std::uint32_t mixed = ~std::uint32_t{0};
    bool grouped_ = false;
    std::vector<std::uint32_t> sortedGroup_;
    std::vector<std::vector<std::uint32_t>> levelGroups_;

    // Spreads the low 10 bits of v so that two zero bits follow each.
    static std::uint32_t spread(std::uint32_t v)
    {
        v &= 0x3ffu;
        v = (v | (v << 16)) & 0x030000ffu;
        v = (v | (v << 8)) & 0x0300f00fu;
        v = (v | (v << 4)) & 0x030c30c3u;
        v = (v | (v << 2)) & 0x09249249u;
        return v;
    }

    static Box unite(const Box& a, const Box& b)
    {
        return Box{{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
                   {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
    }

    template <typename BoxOf, typename GroupOf> void build(std::size_t count, BoxOf& boxOf, const GroupOf& groupOf)
    {
        if (count == 0)
            return;
        // Centres as min + max (the halving changes no order).
        const Box firstBox = boxOf(0);
        Point low = {firstBox.min.x + firstBox.max.x, firstBox.min.y + firstBox.max.y, firstBox.min.z + firstBox.max.z};
        Point high = low;
        for (std::size_t i = 0; i < count; ++i) {
            const Box box = boxOf(i);
            const Point centre{box.min.x + box.max.x, box.min.y + box.max.y, box.min.z + box.max.z};
            low = {std::min(low.x, centre.x), std::min(low.y, centre.y), std::min(low.z, centre.z)};
            high = {std::max(high.x, centre.x), std::max(high.y, centre.y), std::max(high.z, centre.z)};
        }
        auto scaleOf = [](double extent) { return extent > 0 ? (cellsPerAxis - 1) / extent : 0.0; };
        const Point scale{scaleOf(high.x - low.x), scaleOf(high.y - low.y), scaleOf(high.z - low.z)};
        auto cell = [](double value, double lowest, double factor) {
            // Centres of boxes near the largest finite doubles overflow to infinity and their
            // differences to NaN; such a box goes to cell 0 (the order only steers the search).
            const double position = (value - lowest) * factor;
            return !(position > 0)                ? 0u
                   : position >= cellsPerAxis - 1 ? cellsPerAxis - 1
                                                  : static_cast<std::uint32_t>(position);
        };
        // Keys code << 32 | number, sorted by code with numbers ascending among equal codes
        // (three stable passes of 10 bits over a sequence that starts in number order).
        std::vector<std::uint64_t> keys(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Box box = boxOf(i);
            const std::uint32_t code = spread(cell(box.min.x + box.max.x, low.x, scale.x)) << 2 |
                                       spread(cell(box.min.y + box.max.y, low.y, scale.y)) << 1 |
                                       spread(cell(box.min.z + box.max.z, low.z, scale.z));
            keys[i] = std::uint64_t{code} << 32 | i;
        }
        std::vector<std::uint64_t> swapped(count);
        for (int pass = 0; pass < 3; ++pass) {
            const int shift = 32 + 10 * pass;
            std::uint32_t starts[cellsPerAxis + 1] = {};
            for (const std::uint64_t key : keys)
                ++starts[((key >> shift) & (cellsPerAxis - 1)) + 1];
            for (std::uint32_t i = 1; i <= cellsPerAxis; ++i)
                starts[i] += starts[i - 1];
            MORVANE_INVARIANT(starts[cellsPerAxis] == count);
            for (const std::uint64_t key : keys)
                swapped[starts[(key >> shift) & (cellsPerAxis - 1)]++] = key;
            keys.swap(swapped);
        }
        if (grouped_) {
            // Group-major: one more stable counting pass, by group.
            std::vector<std::uint32_t> groups(count);
            std::uint32_t groupCount = 0;
            for (std::size_t i = 0; i < count; ++i) {
                groups[i] = groupOf(i);
                MORVANE_INVARIANT(groups[i] != mixed);
                groupCount = std::max(groupCount, groups[i] + 1);
            }
            std::vector<std::size_t> starts(std::size_t{groupCount} + 1, 0);
            for (const std::uint32_t group : groups)
                ++starts[std::size_t{group} + 1];
            for (std::size_t g = 1; g <= groupCount; ++g)
                starts[g] += starts[g - 1];
            for (const std::uint64_t key : keys)
                swapped[starts[groups[static_cast<std::uint32_t>(key)]]++] = key;
            keys.swap(swapped);
            sortedGroup_.resize(count);
            for (std::size_t position = 0; position < count; ++position)
                sortedGroup_[position] = groups[static_cast<std::uint32_t>(keys[position])];
        }
        std::vector<std::uint64_t>().swap(swapped);

        sorted_.resize(count);
        number_.resize(count);
        for (std::size_t position = 0; position < count; ++position) {
            const auto number = static_cast<std::uint32_t>(keys[position]);
            number_[position] = number;
            sorted_[position] = boxOf(number);
        }
        std::vector<std::uint64_t>().swap(keys);

        const std::size_t leafCount = (count + leafSize - 1) / leafSize;
        levels_.emplace_back(leafCount);
        for (std::size_t leaf = 0; leaf < leafCount; ++leaf) {
            const std::size_t begin = leaf * leafSize;
            const std::size_t end = std::min(count, begin + leafSize);
            Box bounds = sorted_[begin];
            for (std::size_t position = begin + 1; position < end; ++position)
                bounds = unite(bounds, sorted_[position]);
            levels_[0][leaf] = bounds;
        }
        if (grouped_) {
            levelGroups_.emplace_back(leafCount);
            for (std::size_t leaf = 0; leaf < leafCount; ++leaf) {
                // Sorted group-major, so a leaf holds one group when its ends do.
                const std::uint32_t first = sortedGroup_[leafBegin(leaf)];
                levelGroups_[0][leaf] = first == sortedGroup_[leafEnd(leaf) - 1] ? first : mixed;
            }
        }
        while (levels_.back().size() > 1) {
            const std::vector<Box>& below = levels_.back();
            std::vector<Box> above((below.size() + 1) / 2);
            for (std::size_t node = 0; node < above.size(); ++node)
                above[node] =
                    2 * node + 1 < below.size() ? unite(below[2 * node], below[2 * node + 1]) : below[2 * node];
            levels_.push_back(std::move(above));
            if (grouped_) {
                const std::vector<std::uint32_t>& groupsBelow = levelGroups_.back();
                std::vector<std::uint32_t> groupsAbove(levels_.back().size());
                for (std::size_t node = 0; node < groupsAbove.size(); ++node) {
                    const std::uint32_t lower = groupsBelow[2 * node];
                    groupsAbove[node] =
                        2 * node + 1 < groupsBelow.size() && groupsBelow[2 * node + 1] != lower ? mixed : lower;
                }
                levelGroups_.push_back(std::move(groupsAbove));
            }
        }
        // One root, and a level per halving of the leaf count: at most 33 levels over
        // 32-bit box numbers, which bounds the depth of the join's recursion.
        MORVANE_INVARIANT(levels_.back().size() == 1);
        MORVANE_INVARIANT(levels_.size() <= 33);
        MORVANE_INVARIANT((std::size_t{1} << (levels_.size() - 1)) >= leafCount);
    }

    std::size_t nodesAt(int level) const { return levels_[static_cast<std::size_t>(level)].size(); }

    const Box& boundsOf(int level, std::size_t node) const { return levels_[static_cast<std::size_t>(level)][node]; }

    // The positions [begin, end) of a leaf.
    std::size_t leafBegin(std::size_t leaf) const { return leaf * leafSize; }
    std::size_t leafEnd(std::size_t leaf) const { return std::min(sorted_.size(), (leaf + 1) * leafSize); }

    std::uint32_t groupOf(int level, std::size_t node) const
    {
        return levelGroups_[static_cast<std::size_t>(level)][node];
    }

    // Whether boxes at the two sorted positions may pair up.
    template <bool AcrossGroups> bool pairable(std::size_t i, std::size_t j) const
    {
        return !AcrossGroups || sortedGroup_[i] != sortedGroup_[j];
    }

    template <bool AcrossGroups, typename Visit> bool selfJoin(int level, std::size_t node, Visit& visit) const
    {
        if (AcrossGroups && groupOf(level, node) != mixed)
            return true; // one group under this node: no pair across groups
        if (level == 0)
            return leafWithItself<AcrossGroups>(node, visit);
        const std::size_t lower = 2 * node;
        const std::size_t upper = lower + 1;
        if (!selfJoin<AcrossGroups>(level - 1, lower, visit))
            return false;
        if (upper >= nodesAt(level - 1))
            return true;
        return selfJoin<AcrossGroups>(level - 1, upper, visit) &&
               join<AcrossGroups>(level - 1, lower, level - 1, upper, visit);
    }

    // The pairs with one box under node a and the other under node b (distinct nodes).
    template <bool AcrossGroups, typename Visit>
    bool join(int levelA, std::size_t a, int levelB, std::size_t b, Visit& visit) const
    {
        if (AcrossGroups && groupOf(levelA, a) != mixed && groupOf(levelA, a) == groupOf(levelB, b))
            return true;
        if (!boxesOverlap(boundsOf(levelA, a), boundsOf(levelB, b)))
            return true;
        if (levelA == 0 && levelB == 0)
            return leafWithLeaf<AcrossGroups>(a, b, visit);
        // Descend the higher node, so both sides shrink at a similar pace.
        if (levelA >= levelB) {
            if (!join<AcrossGroups>(levelA - 1, 2 * a, levelB, b, visit))
                return false;
            return 2 * a + 1 >= nodesAt(levelA - 1) || join<AcrossGroups>(levelA - 1, 2 * a + 1, levelB, b, visit);
        }
        if (!join<AcrossGroups>(levelA, a, levelB - 1, 2 * b, visit))
            return false;
        return 2 * b + 1 >= nodesAt(levelB - 1) || join<AcrossGroups>(levelA, a, levelB - 1, 2 * b + 1, visit);
    }

    template <bool AcrossGroups, typename Visit> bool leafWithItself(std::size_t leaf, Visit& visit) const
    {
        const std::size_t end = leafEnd(leaf);
        for (std::size_t i = leafBegin(leaf); i < end; ++i) {
            const OverlapQuery test(sorted_[i]);
            for (std::size_t j = i + 1; j < end; ++j)
                if (pairable<AcrossGroups>(i, j) && test.overlaps(sorted_[j]) && !visit(number_[i], number_[j]))
                    return false;
        }
        return true;
    }

    template <bool AcrossGroups, typename Visit> bool leafWithLeaf(std::size_t a, std::size_t b, Visit& visit) const
    {
        const std::size_t endA = leafEnd(a);
        const std::size_t beginB = leafBegin(b);
        const std::size_t endB = leafEnd(b);
        for (std::size_t i = leafBegin(a); i < endA; ++i) {
            const OverlapQuery test(sorted_[i]);
            for (std::size_t j = beginB; j < endB; ++j)
                if (pairable<AcrossGroups>(i, j) && test.overlaps(sorted_[j]) && !visit(number_[i], number_[j]))
                    return false;
        }
        return true;
    }
};

} // namespace ZedirOruveved
