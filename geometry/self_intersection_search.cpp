// The self-intersection search in its two candidate modes.
// - Sweep mode (disableBoxIndex) is the reference: the triangles sorted by box min.x,
//   each paired with the later ones until a box starts beyond its x extent, the pairs
//   judged one by one in sweep order.
// - Index mode finds the same pairs by joining a box tree with itself, in an order that
//   has nothing to do with the sweep. Each pair is still judged with the triangle earlier
//   in the sweep order as the first, so the exact tests are the same, and the crossings
//   are sorted into sweep order at the end. Only the budget needs the sweep order: when
//   the candidates would exceed it, the joined work is discarded and the ordered search
//   (a box index queried in sweep order) finds the exact pair at which the sweep stops.
//   Non-finite boxes take the ordered search too; the joined tree needs finite bounds.
#include "detail/self_intersection_search.h"

#include "analysis_tolerances.h"
#include "box.h"
#include "box_self_join.h"
#include "detail/box_index.h"
#include "detail/short_run_sort.h"
#include "detail/sweep_keys.h"
#include "detail/triangle_pair_intersection.h"
#include "invariant.h"
#include "side_by_side.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::detail {
namespace {

using Index = std::uint32_t;

// More than one equal index pair among the nine combinations: the triangles share an
// edge, are duplicates, or a repeated index of a degenerate triangle matches.
bool shareMoreThanOneVertex(const Triangle& a, const Triangle& b)
{
    int shared = 0;
    for (const Index i : a)
        shared += (i == b[0]) + (i == b[1]) + (i == b[2]);
    return shared > 1;
}

// Runs the filters after the box test, the budget and the exact test on one candidate
// pair, in the order the counts depend on.
struct PairJudge {
    const PrintMesh& mesh;
    const MeshAnalysisOptions& options;
    MeshAnalysisResult& result;
    std::int64_t& exactTestNanoseconds;
    // The current triangle as the first of its pairs, worked out once per triangle.
    Index firstNumber = ~Index{0};
    FirstTriangle first{};

    // Returns false when this pair exhausts the budget; the pair is then not tested.
    bool judge(Index current, Index other)
    {
        const Triangle& firstCorners = mesh.triangles[current];
        const Triangle& second = mesh.triangles[other];
        if (shareMoreThanOneVertex(firstCorners, second))
            return true;
        ++result.intersectionCandidates;
        if (result.intersectionCandidates > options.maximumIntersectionTests)
            return false;
        ++result.intersectionTests;
        std::int64_t start = 0;
        if (options.metrics != nullptr) {
            ++options.metrics->exactTests;
            start = clockNanoseconds();
        }
        const std::vector<Point>& v = mesh.vertices;
        if (current != firstNumber) {
            firstNumber = current;
            first = firstTriangle(v[firstCorners[0]], v[firstCorners[1]], v[firstCorners[2]]);
        }
        const bool crossing = trianglesIntersect(first, v[second[0]], v[second[1]], v[second[2]]);
        if (options.metrics != nullptr)
            exactTestNanoseconds += clockNanoseconds() - start;
        if (crossing) {
            ++result.selfIntersections;
            if (options.collectIssues)
                result.issues.push_back(MeshIssue{MeshIssueKind::SelfIntersection, current, other});
        }
        return true;
    }
};

Box boxOf(const PrintMesh& mesh, Index triangle)
{
    const Triangle& t = mesh.triangles[triangle];
    return triangleBox(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]);
}

// Sweep order: by box min.x, equal keys by triangle number (a stable sort of the identity).
std::vector<Index> sweepOrderOf(const PrintMesh& mesh)
{
    const std::size_t triangleCount = mesh.triangles.size();
    std::vector<Index> order(triangleCount);
    std::vector<KeyedTriangle> keyed(triangleCount);
    for (std::size_t j = 0; j < triangleCount; ++j) {
        const Triangle& t = mesh.triangles[j];
        const double minimumX = std::min({mesh.vertices[t[0]].x, mesh.vertices[t[1]].x, mesh.vertices[t[2]].x});
        keyed[j] = {orderedKey(minimumX), static_cast<Index>(j)};
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t p = 0; p < triangleCount; ++p)
        order[p] = keyed[p].triangle;
    return order;
}

// Sweep mode: each box paired with the later ones in sweep order until a box starts
// beyond the current one's x extent (NaN on either side ends it too).
bool sweepCandidates(const std::vector<Box>& sweptBoxes, const std::vector<Index>& order, PairJudge& judge)
{
    const std::size_t triangleCount = order.size();
    for (std::size_t p = 0; p < triangleCount; ++p) {
        const Box current = sweptBoxes[p];
        const double reach = current.max.x + toleranceBand;
        for (std::size_t q = p + 1; q < triangleCount; ++q) {
            const Box& other = sweptBoxes[q];
            if (!(reach >= other.min.x))
                break;
            if (boxesOverlap(current, other) && !judge.judge(order[p], order[q]))
                return false;
        }
    }
    return true;
}

// Index mode: each triangle's box is queried in the index and the overlapping triangles
// later in sweep order are taken in rank order. The index's own leaf test is the box
// filter (the overlap test is symmetric), so it is not repeated.
// - Which triangles a query reports does not depend on how they are numbered, so the
//   index is built over the boxes in sweep order and reports ranks directly.
// - Consecutive ranks lie far apart in space, so querying in rank order would walk a
//   different part of the tree every time. The ranks are therefore taken in blocks: the
//   block's queries run in tree order, their candidates are bucketed by rank, and then
//   the pairs are judged in exactly the sweep order, so the budget stops at the same pair.
bool indexCandidates(const std::vector<Box>& sweptBoxes, const std::vector<Index>& order, PairJudge& judge)
{
    constexpr std::size_t blockSize = 4096;
    const std::size_t triangleCount = order.size();
    const BoxIndex index(sweptBoxes);
    const std::vector<Index>& positionRank = index.order; // the index numbers triangles by rank
    std::vector<Index> rankPosition(triangleCount);
    for (std::size_t position = 0; position < triangleCount; ++position)
        rankPosition[positionRank[position]] = static_cast<Index>(position);

    // The candidates of one rank, in rank order: the plain way, used where a block would
    // gather too many (a crowd of overlapping triangles), so memory stays proportional.
    std::vector<Index> candidates;
    auto judgeOneByOne = [&](std::size_t p) {
        candidates.clear();
        index.forEachOverlap(
            0, sweptBoxes[p], [&](std::uint64_t position) { candidates.push_back(positionRank[position]); },
            [&](std::uint64_t position) { return positionRank[position] > p; });
        sortBucket(candidates.data(), candidates.data() + candidates.size(), [](Index a, Index b) { return a < b; });
        for (const Index candidate : candidates)
            if (!judge.judge(order[p], order[candidate]))
                return false;
        return true;
    };

    std::vector<std::uint64_t> queries; // position << 32 | rank, for one block
    std::vector<std::uint64_t> found;   // (rank - first rank of the block) << 32 | candidate rank
    std::vector<Index> candidateStart;  // per rank of the block, the end of its candidates
    constexpr std::size_t mostFound = 64 * blockSize;
    for (std::size_t blockBegin = 0; blockBegin < triangleCount; blockBegin += blockSize) {
        const std::size_t blockEnd = std::min(triangleCount, blockBegin + blockSize);
        queries.clear();
        for (std::size_t p = blockBegin; p < blockEnd; ++p)
            queries.push_back((std::uint64_t{rankPosition[p]} << 32) | p);
        std::sort(queries.begin(), queries.end());
        found.clear();
        bool crowded = false;
        for (const std::uint64_t query : queries) {
            const auto p = static_cast<Index>(query & 0xffffffffu);
            const std::uint64_t local = std::uint64_t{p - blockBegin} << 32;
            index.forEachOverlap(
                0, sweptBoxes[p], [&](std::uint64_t position) { found.push_back(local | positionRank[position]); },
                [&](std::uint64_t position) { return positionRank[position] > p; });
            if (found.size() > mostFound) {
                crowded = true;
                break;
            }
        }
        if (crowded) {
            std::vector<std::uint64_t>().swap(found);
            for (std::size_t p = blockBegin; p < blockEnd; ++p)
                if (!judgeOneByOne(p))
                    return false;
            continue;
        }
        // Bucket the candidates by rank (counting sort), then judge rank by rank.
        candidateStart.assign(blockEnd - blockBegin + 1, 0);
        for (const std::uint64_t pair : found)
            ++candidateStart[(pair >> 32) + 1];
        for (std::size_t i = 1; i < candidateStart.size(); ++i)
            candidateStart[i] += candidateStart[i - 1];
        candidates.resize(found.size());
        for (const std::uint64_t pair : found)
            candidates[candidateStart[pair >> 32]++] = static_cast<Index>(pair & 0xffffffffu);
        // Each start has moved to the next bucket's start; bucket i now ends at start[i].
        MORVANE_INVARIANT(candidateStart[blockEnd - blockBegin - 1] == found.size());
        MORVANE_INVARIANT(candidateStart[blockEnd - blockBegin] == found.size());
        for (std::size_t p = blockBegin; p < blockEnd; ++p) {
            const std::size_t local = p - blockBegin;
            Index* first = candidates.data() + (local == 0 ? 0 : candidateStart[local - 1]);
            Index* last = candidates.data() + candidateStart[local];
            sortBucket(first, last, [](Index a, Index b) { return a < b; });
            for (const Index* candidate = first; candidate < last; ++candidate)
                if (!judge.judge(order[p], order[*candidate]))
                    return false;
        }
    }
    return true;
}

bool finite(const Box& box)
{
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// A crossing pair with the sweep keys of both triangles, for the final sort.
struct Crossing {
    std::uint64_t firstKey;
    std::uint64_t secondKey;
    Index first;
    Index second;

    friend bool operator<(const Crossing& a, const Crossing& b)
    {
        if (a.firstKey != b.firstKey)
            return a.firstKey < b.firstKey;
        if (a.first != b.first)
            return a.first < b.first;
        if (a.secondKey != b.secondKey)
            return a.secondKey < b.secondKey;
        return a.second < b.second;
    }
};

// What one thread of the joined search found: its candidates, the time of its exact
// tests, and its crossings.
struct JoinFindings {
    std::uint64_t candidates = 0;
    std::int64_t testNanoseconds = 0;
    std::vector<Crossing> crossings;
};

// The join is divided into this many pieces or more for two threads, so that the thread
// that ends first has little left to wait for.
constexpr std::size_t piecesForTwoThreads = 256;

// Index mode on finite boxes: every overlapping pair from the self-join, judged at once,
// on one thread or, divided into pieces that the two take in turn, on two; the counts add
// up and the crossings are sorted, so the result is the same either way.
// Returns false, with nothing written to `result` or the metrics' test count, when the
// candidates exceed the budget; the time spent on exact tests is charged either way.
bool joinedSearch(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result,
                  std::int64_t& exactTestNanoseconds, bool twoThreads)
{
    const std::size_t triangleCount = mesh.triangles.size();
    const BoxSelfJoin join(triangleCount, [&mesh](std::size_t j) { return boxOf(mesh, static_cast<Index>(j)); });

    const std::vector<Point>& v = mesh.vertices;
    const std::uint64_t budget = options.maximumIntersectionTests;
    const bool timed = options.metrics != nullptr;
    // Judges one pair for a thread; `counted` is the candidates it knows of, the budget's
    // count. False when this pair exceeds the budget; the pair is then not tested.
    auto judgePair = [&](JoinFindings& findings, std::uint64_t& counted, Index a, Index b) {
        const Triangle& ta = mesh.triangles[a];
        const Triangle& tb = mesh.triangles[b];
        if (shareMoreThanOneVertex(ta, tb))
            return true;
        // The join's boxes are rounded outward; a pair they keep that the exact boxes
        // separate is no candidate.
        const Point& a0 = v[ta[0]];
        const Point& a1 = v[ta[1]];
        const Point& a2 = v[ta[2]];
        const Point& b0 = v[tb[0]];
        const Point& b1 = v[tb[1]];
        const Point& b2 = v[tb[2]];
        const Box boxA = triangleBox(a0, a1, a2);
        const Box boxB = triangleBox(b0, b1, b2);
        if (!boxesOverlap(boxA, boxB))
            return true;
        if (++counted > budget)
            return false;
        // The sweep order (box min.x, then triangle number) puts the pair the sweep's way
        // round. The boxes are finite here, so the doubles compare as their keys do.
        const bool aFirst = boxA.min.x != boxB.min.x ? boxA.min.x < boxB.min.x : a < b;
        const Index first = aFirst ? a : b;
        const Index second = aFirst ? b : a;
        const std::int64_t start = timed ? clockNanoseconds() : 0;
        const bool crossing = trianglesIntersect(aFirst ? a0 : b0, aFirst ? a1 : b1, aFirst ? a2 : b2, aFirst ? b0 : a0,
                                                 aFirst ? b1 : a1, aFirst ? b2 : a2);
        if (timed)
            findings.testNanoseconds += clockNanoseconds() - start;
        if (crossing)
            findings.crossings.push_back(Crossing{orderedKey(aFirst ? boxA.min.x : boxB.min.x),
                                                  orderedKey(aFirst ? boxB.min.x : boxA.min.x), first, second});
        return true;
    };

    JoinFindings findings[2];
    bool complete = true;
    if (!twoThreads) {
        complete =
            join.forEachPair([&](Index a, Index b) { return judgePair(findings[0], findings[0].candidates, a, b); });
    } else {
        // Each thread takes the next piece not yet taken. Within a piece it counts on from
        // the candidates of every piece finished so far, so it stops only when the total
        // is surely past the budget; the total decides at the end.
        const std::vector<BoxSelfJoin::Piece> pieces = join.pieces(piecesForTwoThreads);
        std::atomic<std::size_t> nextPiece{0};
        std::atomic<std::uint64_t> finishedCandidates{0};
        std::atomic<bool> overBudget{false};
        auto work = [&](JoinFindings& own) {
            for (std::size_t piece = nextPiece++; piece < pieces.size() && !overBudget; piece = nextPiece++) {
                const std::uint64_t before = finishedCandidates.load();
                std::uint64_t counted = before;
                const bool withinBudget =
                    join.forEachPairIn(pieces[piece], [&](Index a, Index b) { return judgePair(own, counted, a, b); });
                const std::uint64_t found = counted - before;
                own.candidates += found;
                if (!withinBudget || finishedCandidates.fetch_add(found) + found > budget)
                    overBudget = true;
            }
        };
        runSideBySide([&] { work(findings[0]); }, [&] { work(findings[1]); });
        complete = !overBudget && findings[0].candidates + findings[1].candidates <= budget;
    }
    exactTestNanoseconds += findings[0].testNanoseconds + findings[1].testNanoseconds;
    if (!complete)
        return false;

    const std::uint64_t candidates = findings[0].candidates + findings[1].candidates;
    std::vector<Crossing>& crossings = findings[0].crossings;
    crossings.insert(crossings.end(), findings[1].crossings.begin(), findings[1].crossings.end());
    std::sort(crossings.begin(), crossings.end());
    result.intersectionCandidates += candidates;
    result.intersectionTests += candidates;
    result.selfIntersections += crossings.size();
    if (options.metrics != nullptr)
        options.metrics->exactTests += candidates;
    if (options.collectIssues) {
        result.issues.reserve(result.issues.size() + crossings.size());
        for (const Crossing& crossing : crossings)
            result.issues.push_back(MeshIssue{MeshIssueKind::SelfIntersection, crossing.first, crossing.second});
    }
    return true;
}

bool allBoxesFinite(const PrintMesh& mesh)
{
    for (std::size_t j = 0; j < mesh.triangles.size(); ++j)
        if (!finite(boxOf(mesh, static_cast<Index>(j))))
            return false;
    return true;
}

} // namespace

bool searchSelfIntersections(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result,
                             std::int64_t& exactTestNanoseconds, bool twoThreads)
{
    if (!options.disableBoxIndex && allBoxesFinite(mesh) &&
        joinedSearch(mesh, options, result, exactTestNanoseconds, twoThreads))
        return true;
    const std::vector<Index> order = sweepOrderOf(mesh);
    std::vector<Box> sweptBoxes(order.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        sweptBoxes[p] = boxOf(mesh, order[p]);
    PairJudge judge{mesh, options, result, exactTestNanoseconds};
    return options.disableBoxIndex ? sweepCandidates(sweptBoxes, order, judge)
                                   : indexCandidates(sweptBoxes, order, judge);
}

} // namespace ZedirOruveved::detail
