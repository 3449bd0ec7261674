/*
 * Keeps the Boolean benchmark cases in one static table and maps each operation kind to the
 * engine's preset. Each entry holds the case's name, the operation, whether the result is several
 * shells, the function that yields its operand pair and the iterations per row. The operands are
 * built only when a case calls that function.
 */
#include "boolean_cases.h"

namespace ZedirOruveved::BenchmarkCases {

using namespace BenchmarkMeshes;

std::span<const BooleanCase> booleanCases()
{
    static const BooleanCase cases[] = {
        {"union_spheres_25k", BooleanOperationKind::Union, false, sphereBooleanPair, 10},
        {"difference_spheres_25k", BooleanOperationKind::Difference, false, sphereBooleanPair, 10},
        {"intersection_spheres_25k", BooleanOperationKind::Intersection, false, sphereBooleanPair, 10},
        {"difference_sphere_1m_cube", BooleanOperationKind::Difference, false, sphereWithCubeInItsSurface, 3},
        {"union_sphere_1m_far_cube", BooleanOperationKind::Union, true, sphereWithCubeFarAway, 3},
        {"union_tori_200k", BooleanOperationKind::Union, false, crossingTori, 2},
        {"difference_plane_cut", BooleanOperationKind::Difference, false, planeCut, 10},
        {"union_coplanar_boxes", BooleanOperationKind::Union, false, coplanarBoxes, 10},
    };
    // The table has static storage, so the returned span still points at valid entries after the
    // call.
    return cases;
}

Engine::BooleanPreset presetOf(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        // Union breaks to the shared return at the end, which also serves any value outside the
        // three listed.
        break;
    case BooleanOperationKind::Difference:
        return Engine::BooleanPreset::Difference;
    case BooleanOperationKind::Intersection:
        return Engine::BooleanPreset::Intersection;
    }
    return Engine::BooleanPreset::Union;
}

} // namespace ZedirOruveved::BenchmarkCases
