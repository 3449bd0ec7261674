// The shape of the triangle box index (numbering, halves, leaves, split axis and ties)
// and its queries against a brute-force scan; the box join's pairs, whole and divided into
// pieces, against the same scan.
#include "geometry/box_self_join.h"
#include "geometry/detail/box_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::detail;

namespace {

Box boxAt(double x, double y, double z, double size = 0.5)
{
    return Box{{x, y, z}, {x + size, y + size, z + size}};
}

std::set<std::uint32_t> rangeOf(const BoxIndex& index, const BoxNode& node)
{
    return {index.order.begin() + static_cast<std::ptrdiff_t>(node.begin),
            index.order.begin() + static_cast<std::ptrdiff_t>(node.end)};
}

std::set<std::uint32_t> numbers(std::uint32_t first, std::uint32_t last)
{
    std::set<std::uint32_t> result;
    for (std::uint32_t i = first; i <= last; ++i)
        result.insert(i);
    return result;
}

// Every structural promise of the index, checked node by node.
void expectWellFormed(const BoxIndex& index)
{
    const std::size_t count = index.boxes.size();
    ASSERT_EQ(index.order.size(), count);
    std::vector<int> leafHits(count, 0);
    std::function<void(std::int32_t, bool)> walk = [&](std::int32_t number, bool isRoot) {
        const BoxNode& node = index.nodes.at(static_cast<std::size_t>(number));
        const std::uint64_t size = node.end - node.begin;
        for (std::uint64_t position = node.begin; position < node.end; ++position) {
            const Box& box = index.boxes[index.order[position]];
            EXPECT_TRUE(node.bounds.min.x <= box.min.x && node.bounds.min.y <= box.min.y &&
                        node.bounds.min.z <= box.min.z && node.bounds.max.x >= box.max.x &&
                        node.bounds.max.y >= box.max.y && node.bounds.max.z >= box.max.z);
        }
        if (node.left < 0) {
            EXPECT_LE(size, 16u);
            EXPECT_GE(size, isRoot ? 1u : 8u);
            for (std::uint64_t position = node.begin; position < node.end; ++position)
                ++leafHits[index.order[position]];
            return;
        }
        EXPECT_GT(size, 16u);
        EXPECT_EQ(node.left, number + 1); // pre-order: the lower child comes right after
        const BoxNode& lower = index.nodes.at(static_cast<std::size_t>(node.left));
        const BoxNode& upper = index.nodes.at(static_cast<std::size_t>(node.right));
        const std::uint64_t mid = node.begin + size / 2;
        EXPECT_EQ(lower.begin, node.begin);
        EXPECT_EQ(lower.end, mid);
        EXPECT_EQ(upper.begin, mid);
        EXPECT_EQ(upper.end, node.end);
        walk(node.left, false);
        EXPECT_GT(node.right, node.left); // the whole lower subtree precedes the upper one
        walk(node.right, false);
    };
    if (count > 0)
        walk(0, true);
    EXPECT_EQ(std::count(leafHits.begin(), leafHits.end(), 1), static_cast<std::ptrdiff_t>(count));
}

} // namespace

TEST(BoxIndex, NoBoxesNoNodes)
{
    const std::vector<Box> boxes;
    const BoxIndex index(boxes);
    EXPECT_TRUE(index.nodes.empty());
    EXPECT_TRUE(index.order.empty());
}

TEST(BoxIndex, SixteenBoxesMakeOneLeaf)
{
    std::vector<Box> boxes;
    for (int i = 0; i < 16; ++i)
        boxes.push_back(boxAt(i, 0, 0));
    const BoxIndex index(boxes);
    ASSERT_EQ(index.nodes.size(), 1u);
    EXPECT_LT(index.nodes[0].left, 0);
    EXPECT_EQ(index.nodes[0].bounds.min.x, 0);
    EXPECT_EQ(index.nodes[0].bounds.max.x, 15.5);
}

// Seventeen boxes split into a lower leaf of 8 and an upper leaf of 9, nodes 1 and 2.
// The split axis is the widest, ties to the earlier axis; equal keys put the smaller
// triangle numbers in the lower half. Boxes run against each other on the axes, so the
// lower half tells which axis was taken.
TEST(BoxIndex, SeventeenBoxesSplitEightNineOnTheRightAxis)
{
    const struct {
        const char* name;
        std::function<Box(int)> box;
        std::set<std::uint32_t> lower;
    } cases[] = {
        {"equal extents go to x", [](int i) { return boxAt(i, 16 - i, 16 - i); }, numbers(0, 7)},
        {"y wider than x, tie with z goes to y", [](int i) { return boxAt(i, 2 * (16 - i), 2 * i); }, numbers(9, 16)},
        {"z widest", [](int i) { return boxAt(i, 2 * i, 3 * (16 - i)); }, numbers(9, 16)},
        {"no extent at all, equal keys", [](int) { return boxAt(1, 1, 1, 0); }, numbers(0, 7)},
        {"equal keys on x, spread elsewhere",
         [](int i) {
             return Box{{-double(i), 0, 0}, {double(i), 0, 0}};
         },
         numbers(0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> boxes;
        for (int i = 0; i < 17; ++i)
            boxes.push_back(c.box(i));
        const BoxIndex index(boxes);
        expectWellFormed(index);
        ASSERT_EQ(index.nodes.size(), 3u);
        EXPECT_EQ(index.nodes[0].left, 1);
        EXPECT_EQ(index.nodes[0].right, 2);
        EXPECT_EQ(index.nodes[1].end - index.nodes[1].begin, 8u);
        EXPECT_EQ(index.nodes[2].end - index.nodes[2].begin, 9u);
        EXPECT_EQ(rangeOf(index, index.nodes[1]), c.lower);
    }
}

TEST(BoxIndex, OverlapAllowsGapsUpTo1e9)
{
    const Box unit{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(boxesOverlap(unit, Box{{1, 0, 0}, {2, 1, 1}}));                 // touching
    EXPECT_TRUE(boxesOverlap(unit, Box{{0, 0, 1 + toleranceBand}, {1, 1, 2}})); // gap exactly the tolerance
    EXPECT_TRUE(boxesOverlap(Box{{0, -2, 0}, {1, -5e-10, 1}}, unit));           // within it, other side
    EXPECT_FALSE(boxesOverlap(unit, Box{{0, 1 + 1e-8, 0}, {1, 2, 1}}));         // clearly apart on y
    EXPECT_FALSE(boxesOverlap(Box{{-2, 0, 0}, {-1e-8, 1, 1}}, unit));           // clearly apart on x
}

// Queries report exactly the overlapping boxes, each once, in position order (depth
// first, lower half first), on meshes of many sizes.
TEST(BoxIndex, QueriesMatchABruteForceScan)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    std::uniform_real_distribution<double> size(0.0, 1.5);
    for (const int count : {1, 5, 16, 17, 33, 100, 1000}) {
        SCOPED_TRACE(count);
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i) {
            const Point corner{coordinate(random), coordinate(random), coordinate(random)};
            boxes.push_back(Box{corner, {corner.x + size(random), corner.y + size(random), corner.z + size(random)}});
        }
        const BoxIndex index(boxes);
        expectWellFormed(index);
        std::vector<std::uint64_t> positionOf(boxes.size());
        for (std::size_t position = 0; position < index.order.size(); ++position)
            positionOf[index.order[position]] = position;
        for (int query = 0; query < 50; ++query) {
            const Box& queryBox = query < count ? boxes[static_cast<std::size_t>(query)] : boxAt(20, 20, 20);
            std::vector<std::uint64_t> reported;
            auto visit = [&reported](std::uint64_t triangle) { reported.push_back(triangle); };
            index.queryNode(0, queryBox, visit);
            std::vector<std::uint64_t> expected;
            for (std::size_t j = 0; j < boxes.size(); ++j)
                if (boxesOverlap(boxes[j], queryBox))
                    expected.push_back(j);
            EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end(), [&](std::uint64_t a, std::uint64_t b) {
                return positionOf[a] < positionOf[b];
            }));
            std::sort(reported.begin(), reported.end());
            EXPECT_EQ(reported, expected);
        }
    }
}

// The join reports every overlapping pair exactly once, and so do its pieces taken
// together, however many are asked for: on sizes around the leaf of 8 and odd node
// counts. Its boxes are floats rounded outward, so it may also report a pair apart by
// less than a float's rounding (each set holds such pairs), but never one further apart.
TEST(BoxSelfJoin, PairsAndPiecesMatchABruteForceScan)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    std::uniform_real_distribution<double> size(0.0, 1.5);
    for (const int count : {0, 1, 7, 8, 9, 100, 1000, 3001}) {
        SCOPED_TRACE(count);
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i) {
            const Point corner{coordinate(random), coordinate(random), coordinate(random)};
            boxes.push_back(Box{corner, {corner.x + size(random), corner.y + size(random), corner.z + size(random)}});
            if (i % 50 == 1) {
                // A box just beyond the previous one's reach in x: apart by 3e-9, which
                // boxesOverlap separates and a float cannot tell.
                const Box& previous = boxes[boxes.size() - 2];
                const double start = previous.max.x + 3e-9;
                boxes.back() =
                    Box{{start, previous.min.y, previous.min.z}, {start + 1, previous.max.y, previous.max.z}};
            }
        }
        std::multiset<std::pair<std::uint32_t, std::uint32_t>> expected;
        for (std::uint32_t a = 0; a < boxes.size(); ++a)
            for (std::uint32_t b = a + 1; b < boxes.size(); ++b)
                if (boxesOverlap(boxes[a], boxes[b]))
                    expected.insert({a, b});
        // Apart by at most 1e-6 on every axis: within a float's rounding at these sizes.
        auto near = [&boxes](std::uint32_t a, std::uint32_t b) {
            Box grown = boxes[a];
            grown.min = {grown.min.x - 1e-6, grown.min.y - 1e-6, grown.min.z - 1e-6};
            grown.max = {grown.max.x + 1e-6, grown.max.y + 1e-6, grown.max.z + 1e-6};
            return boxesOverlap(grown, boxes[b]);
        };
        const BoxSelfJoin join(boxes.size(), [&boxes](std::size_t i) { return boxes[i]; });
        std::multiset<std::pair<std::uint32_t, std::uint32_t>> found;
        int nearOnly = 0;
        auto collect = [&](std::uint32_t a, std::uint32_t b) {
            EXPECT_NE(a, b);
            if (boxesOverlap(boxes[a], boxes[b]))
                found.insert({std::min(a, b), std::max(a, b)});
            else
                nearOnly += near(a, b) ? 1 : 1000000;
            return true;
        };
        EXPECT_TRUE(join.forEachPair(collect));
        EXPECT_EQ(found, expected);
        EXPECT_LT(nearOnly, 1000000);
        if (count >= 100) {
            EXPECT_GT(nearOnly, 0); // the crafted pairs are among them
        }
        for (const std::size_t wanted : {std::size_t{1}, std::size_t{5}, std::size_t{256}}) {
            SCOPED_TRACE(wanted);
            found.clear();
            nearOnly = 0;
            const std::vector<BoxSelfJoin::Piece> pieces = join.pieces(wanted);
            if (count > 1000) {
                EXPECT_GE(pieces.size(), wanted);
            }
            for (const BoxSelfJoin::Piece& piece : pieces)
                EXPECT_TRUE(join.forEachPairIn(piece, collect));
            EXPECT_EQ(found, expected);
            EXPECT_LT(nearOnly, 1000000);
        }
        // A query box finds every box that boxesOverlap keeps, and none further apart.
        for (std::uint32_t q = 0; q < std::min<std::uint32_t>(static_cast<std::uint32_t>(boxes.size()), 50); ++q) {
            std::multiset<std::uint32_t> hits;
            join.forEachOverlap(boxes[q], [&](std::uint32_t number) {
                EXPECT_TRUE(near(q, number));
                if (boxesOverlap(boxes[q], boxes[number]))
                    hits.insert(number);
            });
            std::multiset<std::uint32_t> wantedHits;
            for (std::uint32_t other = 0; other < boxes.size(); ++other)
                if (boxesOverlap(boxes[q], boxes[other]))
                    wantedHits.insert(other);
            EXPECT_EQ(hits, wantedHits);
        }
    }
}
