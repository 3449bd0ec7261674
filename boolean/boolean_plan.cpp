/*
 * Turns the operands' bounding boxes into a BooleanPlan of two-operand steps, and reads a plan
 * back. Unions and intersections go through pairInRounds, which matches slots greedily by the
 * diagonal of their joined box, round by round, until one slot is left. A difference first groups
 * its passages with a union-find over touching boxes, unites each group the same way, then cuts
 * each group's slot from the running source. Each pushed step takes slot operands plus its index,
 * so the order of the push_back calls fixes the slot numbers that later steps and operandsOfSlot
 * refer to.
 */
#include "boolean/boolean_plan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <tuple>

namespace ZedirOruveved {
namespace {

// Boxes closer than this still touch: the same absolute tolerance as the box overlap of the analysis.
constexpr double touchingTolerance = 1e-9;

MeshBounds joined(const MeshBounds& a, const MeshBounds& b)
{
    // An invalid box is the identity of the join, so joining with the box of a mesh without finite
    // vertices leaves the other box unchanged.
    if (!a.valid)
        return b;
    if (!b.valid)
        return a;
    MeshBounds box;
    box.valid = true;
    box.minimum = {std::min(a.minimum.x, b.minimum.x), std::min(a.minimum.y, b.minimum.y),
                   std::min(a.minimum.z, b.minimum.z)};
    box.maximum = {std::max(a.maximum.x, b.maximum.x), std::max(a.maximum.y, b.maximum.y),
                   std::max(a.maximum.z, b.maximum.z)};
    return box;
}

bool touching(const MeshBounds& a, const MeshBounds& b)
{
    // Each axis must overlap within the tolerance; an invalid box touches nothing, itself
    // included.
    return a.valid && b.valid && a.minimum.x <= b.maximum.x + touchingTolerance &&
           b.minimum.x <= a.maximum.x + touchingTolerance && a.minimum.y <= b.maximum.y + touchingTolerance &&
           b.minimum.y <= a.maximum.y + touchingTolerance && a.minimum.z <= b.maximum.z + touchingTolerance &&
           b.minimum.z <= a.maximum.z + touchingTolerance;
}

// The diagonal of the box around both: small for boxes that are small and near each other.
double pairDistance(const MeshBounds& a, const MeshBounds& b)
{
    // HUGE_VAL sorts pairs with an invalid box after every pair of valid boxes.
    if (!a.valid || !b.valid)
        return HUGE_VAL;
    const MeshBounds box = joined(a, b);
    const double dx = box.maximum.x - box.minimum.x;
    const double dy = box.maximum.y - box.minimum.y;
    const double dz = box.maximum.z - box.minimum.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A slot still waiting to be used, with the box of everything it holds.
struct OpenSlot {
    std::size_t slot = 0;
    MeshBounds box;
    std::size_t firstOperand = 0; // orders the slots of a round
};

// Pairs `open` round by round into one slot, appending the steps to `plan`; returns the final slot.
// `touchingOnly`: pair only touching boxes while any two touch.
std::size_t pairInRounds(BooleanPlan& plan, std::vector<OpenSlot> open, BooleanOperationKind operation,
                         bool touchingOnly)
{
    // Each round pairs at least one couple, because two or more open slots always give a
    // candidate, so the loop ends with one slot after at most N-1 rounds.
    while (open.size() > 1) {
        struct Candidate {
            double distance;
            std::size_t a;
            std::size_t b;
        };
        std::vector<Candidate> candidates;
        bool anyTouching = false;
        for (std::size_t a = 0; a < open.size(); ++a) {
            for (std::size_t b = a + 1; b < open.size(); ++b) {
                const bool touches = touching(open[a].box, open[b].box);
                // The first touching pair drops the non-touching candidates gathered so far; from
                // then on only touching pairs enter. If no pair touches, every pair stays a
                // candidate, so a round never stalls.
                if (touchingOnly && touches && !anyTouching) {
                    anyTouching = true;
                    candidates.clear();
                }
                if (touchingOnly && anyTouching && !touches)
                    continue;
                candidates.push_back({pairDistance(open[a].box, open[b].box), a, b});
            }
        }
        // Ties on distance go to the lower indices, which keeps the plan deterministic for equal
        // boxes.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            return std::tie(x.distance, x.a, x.b) < std::tie(y.distance, y.a, y.b);
        });
        std::vector<bool> used(open.size(), false);
        std::vector<OpenSlot> next;
        // Greedy matching: a slot already taken this round is skipped, so each slot joins at most
        // one pair per round and the rest carry over.
        for (const Candidate& candidate : candidates) {
            if (used[candidate.a] || used[candidate.b])
                continue;
            used[candidate.a] = used[candidate.b] = true;
            const OpenSlot& a = open[candidate.a];
            const OpenSlot& b = open[candidate.b];
            plan.steps.push_back({operation, a.slot, b.slot});
            // After the push the new step's slot is operands + steps - 1; with 4 operands the
            // first step yields slot 4. Since open is kept sorted by firstOperand and a < b, the
            // pair keeps the lower first operand.
            next.push_back({plan.operands + plan.steps.size() - 1, joined(a.box, b.box), a.firstOperand});
        }
        for (std::size_t k = 0; k < open.size(); ++k) {
            if (!used[k])
                next.push_back(open[k]);
        }
        // Re-sorting by first operand keeps the lower original operands at the lower indices, so
        // the next round breaks its ties in the same order.
        std::sort(next.begin(), next.end(),
                  [](const OpenSlot& x, const OpenSlot& y) { return x.firstOperand < y.firstOperand; });
        open = std::move(next);
    }
    return open.front().slot;
}

} // namespace

MeshBounds finiteBounds(const PrintMesh& mesh)
{
    MeshBounds box;
    for (const Point& p : mesh.vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        // The first finite vertex seeds the box; non-finite ones are skipped, so the box stays
        // invalid when none is finite.
        if (!box.valid) {
            box = {p, p, true};
            continue;
        }
        box.minimum = {std::min(box.minimum.x, p.x), std::min(box.minimum.y, p.y), std::min(box.minimum.z, p.z)};
        box.maximum = {std::max(box.maximum.x, p.x), std::max(box.maximum.y, p.y), std::max(box.maximum.z, p.z)};
    }
    return box;
}

BooleanPlan planBoolean(BooleanOperationKind operation, const std::vector<MeshBounds>& boxes, bool acceptShells)
{
    // Slot k < N is operand k, with the box of the same index.
    assert(boxes.size() >= 2 && boxes.size() <= maximumBooleanOperands);
    BooleanPlan plan;
    plan.operands = boxes.size();
    plan.steps.reserve(boxes.size() - 1);
    std::vector<OpenSlot> open;
    for (std::size_t k = 0; k < boxes.size(); ++k)
        open.push_back({k, boxes[k], k});

    switch (operation) {
    case BooleanOperationKind::Union:
        // Without shells, only touching boxes are united while any two touch.
        pairInRounds(plan, std::move(open), operation, !acceptShells);
        break;
    case BooleanOperationKind::Intersection:
        // Any pairing gives the same solid; near boxes first keeps the meshes small.
        pairInRounds(plan, std::move(open), operation, false);
        break;
    case BooleanOperationKind::Difference: {
        // The passages in groups of touching boxes (connected through touching pairs), by their first passage.
        const std::size_t passages = boxes.size() - 1;
        // Passage k here is operand k + 1, hence the boxes[a + 1] lookups and slots k + 1 below.
        std::vector<std::size_t> group(passages);
        std::iota(group.begin(), group.end(), std::size_t{0});
        const auto root = [&group](std::size_t k) {
            // Path halving: each step points k at its grandparent and moves there.
            while (group[k] != k)
                k = group[k] = group[group[k]];
            return k;
        };
        for (std::size_t a = 0; a < passages; ++a) {
            for (std::size_t b = a + 1; b < passages; ++b) {
                // With shells accepted every pair is linked, so all passages form one group.
                if (acceptShells || touching(boxes[a + 1], boxes[b + 1])) {
                    const std::size_t ra = root(a);
                    const std::size_t rb = root(b);
                    // The larger root always hangs under the smaller, so every group's root is its
                    // lowest passage, which the loop below relies on to visit groups in order of
                    // their first passage.
                    group[std::max(ra, rb)] = std::min(ra, rb);
                }
            }
        }
        std::size_t source = 0;
        for (std::size_t first = 0; first < passages; ++first) {
            if (root(first) != first)
                continue;
            std::vector<OpenSlot> members;
            for (std::size_t k = first; k < passages; ++k) {
                if (root(k) == first)
                    members.push_back({k + 1, boxes[k + 1], k + 1});
            }
            // A group of one passage needs no union: pairInRounds returns its slot without adding
            // a step. A group of m passages thus costs m - 1 unions plus one difference, and the N
            // - 1 passages give exactly N - 1 steps.
            const std::size_t cut = pairInRounds(plan, std::move(members), BooleanOperationKind::Union, !acceptShells);
            plan.steps.push_back({BooleanOperationKind::Difference, source, cut});
            // Each later group is cut from the result of the previous difference.
            source = plan.operands + plan.steps.size() - 1;
        }
        break;
    }
    }
    assert(plan.steps.size() == boxes.size() - 1);
    return plan;
}

std::vector<std::size_t> operandsOfSlot(const BooleanPlan& plan, std::size_t slot)
{
    std::vector<std::size_t> operands;
    // Walks the step tree depth-first; a slot below operands is a leaf, any other opens its step's
    // two slots. .at throws for a slot past the last step.
    std::vector<std::size_t> pending = {slot};
    while (!pending.empty()) {
        const std::size_t next = pending.back();
        pending.pop_back();
        if (next < plan.operands) {
            operands.push_back(next);
            continue;
        }
        const BooleanPlanStep& step = plan.steps.at(next - plan.operands);
        pending.push_back(step.first);
        pending.push_back(step.second);
    }
    std::sort(operands.begin(), operands.end());
    return operands;
}

} // namespace ZedirOruveved
