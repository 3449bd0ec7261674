#pragma once
// The order in which a Boolean of many operands is computed, as a list of Booleans of two.
// Notation: the operands are slots 0 to N-1 (slot 0 is the source); step k produces slot
// N + k from two earlier slots, and every slot but the last is used exactly once. The last
// step's slot is the answer.
//
// Unions and intersections pair their operands in rounds, neighbouring boxes first (the
// pair whose common box has the smallest diagonal), each operand in at most one pair per
// round: a balanced tree of about log2 N levels, so no step drags a mesh grown from all
// the others through every later step. Without several shells, a union pairs only boxes
// that touch, since two apart would make a result of two shells; only when no two boxes
// touch does it pair them anyway (and that step is refused, as the union of solids apart
// must be). A difference first unites the passages whose boxes touch one another (a
// passage made of several meshes is then cut once, and the source, usually the largest
// mesh, goes through one step per group instead of one per passage), then cuts the groups
// from the source in the order of their first passage. With several shells accepted the
// passages form one group.

#include "exchange/boolean_operation.h"

#include "geometry/mesh_analysis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// The most operands one call takes: the planning compares every pair of boxes once per round.
inline constexpr std::size_t maximumBooleanOperands = 1024;

struct BooleanPlanStep {
    BooleanOperationKind operation = BooleanOperationKind::Union;
    std::size_t first = 0;  // the slot of the step's source
    std::size_t second = 0; // the slot of its additive, passage or clip
};

struct BooleanPlan {
    std::size_t operands = 0;
    std::vector<BooleanPlanStep> steps; // operands - 1 steps
};

// The plan for `operation` over operands with the given boxes (invalid boxes, of meshes
// without a finite vertex, count as touching nothing and as far from everything).
// - Needs at least two and at most maximumBooleanOperands boxes.
// - Deterministic: equal boxes give equal plans, ties going to the lower slots.
BooleanPlan planBoolean(BooleanOperationKind operation, const std::vector<MeshBounds>& boxes, bool acceptShells);

// The operands (slots below plan.operands) that make up `slot`, ascending.
std::vector<std::size_t> operandsOfSlot(const BooleanPlan& plan, std::size_t slot);

// The axis-aligned box of the finite vertices of `mesh`; invalid when there is none.
MeshBounds finiteBounds(const PrintMesh& mesh);

} // namespace ZedirOruveved
