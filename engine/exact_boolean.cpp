#include "exact_boolean.h"

#include "exact_mesh.h"
#include "fragment_extraction.h"
#include "local_boolean.h"
#include "operand_checks.h"

#include "geometry/side_by_side.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

// Whether the operands were already found cuttable (by the local path's checks).
enum class Operands { Unchecked, Checked };

BooleanStatus computeWholeMeshBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                                      std::vector<Fragment>& fragments, Operands operands)
{
    RoundedMesh a;
    RoundedMesh b;
    // The two operands share nothing: they are checked at the same time.
    bool cuttableA = false;
    bool cuttableB = false;
    const auto build = operands == Operands::Checked ? buildCheckedOperand : buildCuttableOperand;
    runSideBySide([&] { cuttableA = build(source, a); }, [&] { cuttableB = build(cut, b); });
    if (!cuttableA || !cuttableB)
        return BooleanStatus::NotCuttable;
    // The corefinement reads and writes the exact points only.
    const ExactPointMap exactA = exactPoints(a);
    const auto onA = CGAL::parameters::vertex_point_map(exactA);
    const auto onB = CGAL::parameters::vertex_point_map(exactPoints(b));

    // The result replaces A in place, which spares a third mesh. CGAL answers false
    // when the result would not be a manifold (two solids sharing only an edge, say).
    bool computed = false;
    switch (preset) {
    case BooleanPreset::Union:
        computed = PMP::corefine_and_compute_union(a, b, a, onA, onB, onA);
        break;
    case BooleanPreset::Difference:
        computed = PMP::corefine_and_compute_difference(a, b, a, onA, onB, onA);
        break;
    case BooleanPreset::Intersection:
        computed = PMP::corefine_and_compute_intersection(a, b, a, onA, onB, onA);
        break;
    }
    if (!computed)
        return BooleanStatus::NotCuttable;
    fragments = extractFragments(a, exactA);
    return BooleanStatus::Done;
}

} // namespace

BooleanStatus computeBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                             std::vector<Fragment>& fragments, BooleanPath path)
{
    if (path == BooleanPath::Local) {
        switch (computeLocalBoolean(source, cut, preset, fragments)) {
        case LocalOutcome::Done:
            return BooleanStatus::Done;
        case LocalOutcome::NotCuttable:
            return BooleanStatus::NotCuttable;
        case LocalOutcome::Undecided:
            // The operands passed the local path's checks, which are the same judgement.
            fragments.clear();
            return computeWholeMeshBoolean(source, cut, preset, fragments, Operands::Checked);
        }
    }
    return computeWholeMeshBoolean(source, cut, preset, fragments, Operands::Unchecked);
}

} // namespace ZedirOruveved::Engine
