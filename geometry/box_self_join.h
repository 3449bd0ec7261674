#pragma once
// Every pair of overlapping boxes in one set, each unordered pair found once: the boxes
// are put in Morton order of their centres, grouped into leaves of 8 consecutive boxes,
// and a tree with four children per node is built bottom-up over the leaves (level 0 the
// leaves, node i of level k + 1 over the nodes 4i .. 4i + 3 of level k; the last node of a
// level may have fewer). The tree is then joined with itself: a node with itself is its
// children each with itself and each with the others, two nodes whose bounds are
// separated hold no pair.
// The join keeps its boxes in floats rounded outward (minimum down, maximum + 1e-9 up),
// half the memory of doubles: every pair that boxesOverlap accepts (touching counts; 1e-9
// of slack) is reported, and so, rarely, is a pair apart by less than a float's rounding
// (a relative 6e-8). Callers that need exactly boxesOverlap's pairs confirm each one with
// it; callers that give every pair an exact test anyway need not. Boxes must be finite:
// node bounds are unions made by comparisons, which a NaN would escape.
// Boxes may also carry a group (the shells of a mesh): they are then ordered group by
// group, Morton order within a group, and the join across groups skips every node that
// holds one group only, so pairs within a group cost nothing.
// The analysis, the engine's checks and the shell structure share it.

#include "geometry/box.h"
#include "geometry/invariant.h"
#include "geometry/print_mesh.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ZedirOruveved {

class BoxSelfJoin {
  public:
    // The boxes are numbered 0 .. count - 1 and given by boxOf(number), which is called
    // three times per box; the join keeps a rounded copy in its own order.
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
    // overlapping boxes (as rounded, see above), in no specified order and either way
    // round. visit returns false to stop the join; forEachPair then returns false too.
    template <typename Visit> bool forEachPair(Visit&& visit) const
    {
        if (levels_.empty())
            return true;
        return selfJoin<false>(topLevel(), 0, visit);
    }

    // The same for the pairs whose boxes lie in different groups (grouped boxes only).
    template <typename Visit> bool forEachPairAcrossGroups(Visit&& visit) const
    {
        MORVANE_INVARIANT(grouped_);
        if (levels_.empty())
            return true;
        return selfJoin<true>(topLevel(), 0, visit);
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
        current.push_back(Piece{topLevel(), 0, 0, 0, true});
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
                    const std::size_t first = childrenBegin(piece.a);
                    const std::size_t end = childrenEnd(below, piece.a);
                    for (std::size_t child = first; child < end; ++child) {
                        next.push_back(Piece{below, child, 0, 0, true});
                        for (std::size_t other = child + 1; other < end; ++other)
                            if (boundsOverlap(below, child, below, other))
                                next.push_back(Piece{below, child, below, other, false});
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
                const std::size_t parent = divideA ? piece.a : piece.b;
                for (std::size_t child = childrenBegin(parent); child < childrenEnd(level, parent); ++child) {
                    const Piece part = divideA ? Piece{level, child, piece.levelB, piece.b, false}
                                               : Piece{piece.levelA, piece.a, level, child, false};
                    if (boundsOverlap(part.levelA, part.a, part.levelB, part.b))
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

    // Calls visit(number) for every box that overlaps `query` (as rounded, see above), in
    // no specified order.
    template <typename Visit> void forEachOverlap(const Box& query, Visit&& visit) const
    {
        if (levels_.empty())
            return;
        const Query test(rounded(query));
        struct Pending {
            int level;
            std::size_t node;
        };
        // One level's siblings pending per level at most, and the current's children.
        Pending pending[branching * 34];
        int depth = 0;
        pending[depth++] = {topLevel(), 0};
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
            const int below = current.level - 1;
            const std::size_t first = childrenBegin(current.node);
            const std::size_t end = childrenEnd(below, current.node);
            MORVANE_INVARIANT(depth + branching <= static_cast<int>(sizeof pending / sizeof pending[0]));
            for (std::size_t child = end; child-- > first;)
                pending[depth++] = {below, child};
        }
    }

  private:
    static constexpr std::uint32_t leafSize = 8;
    static constexpr std::size_t branching = 4;
    // Morton cells per axis: 10 bits each, 30 in all.
    static constexpr std::uint32_t cellsPerAxis = 1024;

    // A box in floats: the minimum rounded down, the maximum plus 1e-9 rounded up (its
    // reach), so that the float test below never separates boxes that boxesOverlap keeps.
    // No initial values: every one is written before it is read.
    struct RoundedBox {
        float minimum[3];
        float reach[3];
    };

    // Vectors whose items are left unwritten when they grow (every item is written before
    // it is read), which spares zero-filling tables that are filled right after.
    template <typename Item> struct Unfilled : std::allocator<Item> {
        template <typename Other> struct rebind {
            using other = Unfilled<Other>;
        };
        Unfilled() = default;
        template <typename Other> Unfilled(const Unfilled<Other>&) noexcept {}
        template <typename Other> void construct(Other* item) noexcept { ::new (static_cast<void*>(item)) Other; }
        template <typename Other, typename... Arguments> void construct(Other* item, Arguments&&... arguments)
        {
            ::new (static_cast<void*>(item)) Other(std::forward<Arguments>(arguments)...);
        }
    };
    template <typename Item> using Table = std::vector<Item, Unfilled<Item>>;

    // The float next to `value` (finite or infinite, never NaN) towards -infinity or
    // +infinity, stepped on its bits: zero steps to the smallest subnormal.
    static float stepped(float value, bool upward)
    {
        if (value == 0)
            return upward ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        bits = (value > 0) == upward ? bits + 1 : bits - 1;
        std::memcpy(&value, &bits, sizeof bits);
        return value;
    }

    static float roundedDown(double value)
    {
        const auto rounded = static_cast<float>(value);
        return static_cast<double>(rounded) > value ? stepped(rounded, false) : rounded;
    }

    static float roundedUp(double value)
    {
        const auto rounded = static_cast<float>(value);
        return static_cast<double>(rounded) < value ? stepped(rounded, true) : rounded;
    }

    // boxesOverlap(a, b) keeps a pair when a.min <= b.max + 1e-9 on every axis and the
    // other way round; the rounded minimum is at most the first side and the rounded
    // reach at least the second, so the rounded test keeps the pair too.
    static RoundedBox rounded(const Box& box)
    {
        constexpr double tolerance = toleranceBand;
        return RoundedBox{
            {roundedDown(box.min.x), roundedDown(box.min.y), roundedDown(box.min.z)},
            {roundedUp(box.max.x + tolerance), roundedUp(box.max.y + tolerance), roundedUp(box.max.z + tolerance)}};
    }

    // One rounded box tested against many.
    struct Query {
#if defined(__SSE2__)
        __m128 reach;   // the query's reach x, y, z, and +infinity (never exceeded)
        __m128 minimum; // -infinity (never undercut), and the query's minimum x, y, z
#else
        RoundedBox query;
#endif
        explicit Query(const RoundedBox& box)
        {
#if defined(__SSE2__)
            constexpr float infinity = std::numeric_limits<float>::infinity();
            reach = _mm_set_ps(infinity, box.reach[2], box.reach[1], box.reach[0]);
            minimum = _mm_set_ps(box.minimum[2], box.minimum[1], box.minimum[0], -infinity);
#else
            query = box;
#endif
        }

        bool overlaps(const RoundedBox& box) const
        {
#if defined(__SSE2__)
            // The six floats of a box: minimum x y z, reach x y z. The first four against
            // the query's reach, the last four against its minimum.
            const float* values = box.minimum;
            const __m128 low = _mm_loadu_ps(values);
            const __m128 high = _mm_loadu_ps(values + 2);
            const __m128 separated = _mm_or_ps(_mm_cmpgt_ps(low, reach), _mm_cmplt_ps(high, minimum));
            return _mm_movemask_ps(separated) == 0;
#else
            bool separated = false;
            for (int axis = 0; axis < 3; ++axis)
                separated |= (box.minimum[axis] > query.reach[axis]) | (query.minimum[axis] > box.reach[axis]);
            return !separated;
#endif
        }
    };

    static bool roundedOverlap(const RoundedBox& a, const RoundedBox& b)
    {
        bool separated = false;
        for (int axis = 0; axis < 3; ++axis)
            separated |= (a.minimum[axis] > b.reach[axis]) | (b.minimum[axis] > a.reach[axis]);
        return !separated;
    }

    Table<RoundedBox> sorted_;              // the boxes in Morton order
    Table<std::uint32_t> number_;           // the box number at each sorted position
    std::vector<Table<RoundedBox>> levels_; // node bounds, level 0 the leaves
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

    static RoundedBox unite(const RoundedBox& a, const RoundedBox& b)
    {
        RoundedBox united;
        for (int axis = 0; axis < 3; ++axis) {
            united.minimum[axis] = std::min(a.minimum[axis], b.minimum[axis]);
            united.reach[axis] = std::max(a.reach[axis], b.reach[axis]);
        }
        return united;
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
        Table<std::uint64_t> keys(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Box box = boxOf(i);
            const std::uint32_t code = spread(cell(box.min.x + box.max.x, low.x, scale.x)) << 2 |
                                       spread(cell(box.min.y + box.max.y, low.y, scale.y)) << 1 |
                                       spread(cell(box.min.z + box.max.z, low.z, scale.z));
            keys[i] = std::uint64_t{code} << 32 | i;
        }
        Table<std::uint64_t> swapped(count);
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
        Table<std::uint64_t>().swap(swapped);

        sorted_.resize(count);
        number_.resize(count);
        for (std::size_t position = 0; position < count; ++position) {
            const auto number = static_cast<std::uint32_t>(keys[position]);
            number_[position] = number;
            sorted_[position] = rounded(boxOf(number));
        }
        Table<std::uint64_t>().swap(keys);

        const std::size_t leafCount = (count + leafSize - 1) / leafSize;
        levels_.emplace_back(leafCount);
        for (std::size_t leaf = 0; leaf < leafCount; ++leaf) {
            const std::size_t end = leafEnd(leaf);
            RoundedBox bounds = sorted_[leafBegin(leaf)];
            for (std::size_t position = leafBegin(leaf) + 1; position < end; ++position)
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
            const int level = topLevel();
            const std::size_t nodes = (levels_.back().size() + branching - 1) / branching;
            Table<RoundedBox> above(nodes);
            for (std::size_t node = 0; node < nodes; ++node) {
                RoundedBox bounds = levels_.back()[childrenBegin(node)];
                for (std::size_t child = childrenBegin(node) + 1; child < childrenEnd(level, node); ++child)
                    bounds = unite(bounds, levels_.back()[child]);
                above[node] = bounds;
            }
            if (grouped_) {
                const std::vector<std::uint32_t>& groupsBelow = levelGroups_.back();
                std::vector<std::uint32_t> groupsAbove(nodes);
                for (std::size_t node = 0; node < nodes; ++node) {
                    std::uint32_t group = groupsBelow[childrenBegin(node)];
                    for (std::size_t child = childrenBegin(node) + 1; child < childrenEnd(level, node); ++child)
                        group = groupsBelow[child] == group ? group : mixed;
                    groupsAbove[node] = group;
                }
                levelGroups_.push_back(std::move(groupsAbove));
            }
            levels_.push_back(std::move(above));
        }
        // One root, and a level per division of the leaf count: at most 33 levels over
        // 32-bit box numbers, which bounds the depth of the join's recursion.
        MORVANE_INVARIANT(levels_.back().size() == 1);
        MORVANE_INVARIANT(levels_.size() <= 33);
    }

    int topLevel() const
    {
        return static_cast<int>(levels_.size()) - 1;
    }

    std::size_t nodesAt(int level) const
    {
        return levels_[static_cast<std::size_t>(level)].size();
    }

    const RoundedBox& boundsOf(int level, std::size_t node) const
    {
        return levels_[static_cast<std::size_t>(level)][node];
    }

    bool boundsOverlap(int levelA, std::size_t a, int levelB, std::size_t b) const
    {
        return roundedOverlap(boundsOf(levelA, a), boundsOf(levelB, b));
    }

    // The children of a node one level above `below`: [childrenBegin, childrenEnd) there.
    static std::size_t childrenBegin(std::size_t node)
    {
        return branching * node;
    }
    std::size_t childrenEnd(int below, std::size_t node) const
    {
        return std::min(nodesAt(below), branching * (node + 1));
    }

    // The positions [begin, end) of a leaf.
    std::size_t leafBegin(std::size_t leaf) const
    {
        return leaf * leafSize;
    }
    std::size_t leafEnd(std::size_t leaf) const
    {
        return std::min(sorted_.size(), (leaf + 1) * leafSize);
    }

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
        const int below = level - 1;
        const std::size_t first = childrenBegin(node);
        const std::size_t end = childrenEnd(below, node);
        for (std::size_t child = first; child < end; ++child) {
            if (!selfJoin<AcrossGroups>(below, child, visit))
                return false;
            for (std::size_t other = first; other < child; ++other)
                if (!join<AcrossGroups>(below, other, below, child, visit))
                    return false;
        }
        return true;
    }

    // The pairs with one box under node a and the other under node b (distinct nodes).
    template <bool AcrossGroups, typename Visit>
    bool join(int levelA, std::size_t a, int levelB, std::size_t b, Visit& visit) const
    {
        if (AcrossGroups && groupOf(levelA, a) != mixed && groupOf(levelA, a) == groupOf(levelB, b))
            return true;
        if (!boundsOverlap(levelA, a, levelB, b))
            return true;
        if (levelA == 0 && levelB == 0)
            return leafWithLeaf<AcrossGroups>(a, b, visit);
        // Descend the higher node, so both sides shrink at a similar pace.
        if (levelA >= levelB) {
            for (std::size_t child = childrenBegin(a); child < childrenEnd(levelA - 1, a); ++child)
                if (!join<AcrossGroups>(levelA - 1, child, levelB, b, visit))
                    return false;
            return true;
        }
        for (std::size_t child = childrenBegin(b); child < childrenEnd(levelB - 1, b); ++child)
            if (!join<AcrossGroups>(levelA, a, levelB - 1, child, visit))
                return false;
        return true;
    }

    template <bool AcrossGroups, typename Visit> bool leafWithItself(std::size_t leaf, Visit& visit) const
    {
        const std::size_t end = leafEnd(leaf);
        for (std::size_t i = leafBegin(leaf); i < end; ++i) {
            const Query test(sorted_[i]);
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
            const Query test(sorted_[i]);
            for (std::size_t j = beginB; j < endB; ++j)
                if (pairable<AcrossGroups>(i, j) && test.overlaps(sorted_[j]) && !visit(number_[i], number_[j]))
                    return false;
        }
        return true;
    }
};

} // namespace ZedirOruveved
