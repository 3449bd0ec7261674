#include "exact_boolean.h"

#include "exact_mesh.h"
#include "fragment_extraction.h"
#include "operand_checks.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

BooleanStatus computeBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                             std::vector<Fragment>& fragments)
{
    ExactMesh a;
    ExactMesh b;
    if (!buildCuttableOperand(source, a) || !buildCuttableOperand(cut, b))
        return BooleanStatus::NotCuttable;

    // The result replaces A in place, which spares a third mesh. CGAL answers false
    // when the result would not be a manifold (two solids sharing only an edge, say).
    bool computed = false;
    switch (preset) {
    case BooleanPreset::Union:
        computed = PMP::corefine_and_compute_union(a, b, a);
        break;
    case BooleanPreset::Difference:
        computed = PMP::corefine_and_compute_difference(a, b, a);
        break;
    case BooleanPreset::Intersection:
        computed = PMP::corefine_and_compute_intersection(a, b, a);
        break;
    }
    if (!computed)
        return BooleanStatus::NotCuttable;
    fragments = extractFragments(a);
    return BooleanStatus::Done;
}

} // namespace ZedirOruveved::Engine
