#pragma once
// What a reader promises about every mesh record it accepts, checked by the reader fuzz
// targets: both counts non-zero and within the record's limit, every coordinate finite,
// every index below the vertex count.

#include "fuzz_check.h"

#include "geometry/print_mesh.h"

#include <cmath>
#include <cstdint>

namespace ZedirOruveved {

inline void checkAcceptedMesh(const PrintMesh& mesh, std::uint64_t maxFaces)
{
    FUZZ_CHECK(!mesh.vertices.empty() && mesh.vertices.size() <= 3 * maxFaces);
    FUZZ_CHECK(!mesh.triangles.empty() && mesh.triangles.size() <= maxFaces);
    for (const Point& p : mesh.vertices)
        FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (const Triangle& t : mesh.triangles)
        for (std::uint32_t index : t)
            FUZZ_CHECK(index < mesh.vertices.size());
}

} // namespace ZedirOruveved
