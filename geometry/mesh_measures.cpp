/*
 * Gives two measures on a mesh: an outward direction for a boundary loop, and how far two bounds
 * differ. boundaryAttachmentDirection takes the loop's unit Newell normal and turns it to point
 * from the centroid of all mesh vertices towards the loop's centroid. maximumBoundsDeviation
 * returns the largest per-coordinate difference between two bounds.
 */
#include "mesh_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZedirOruveved {

Point boundaryAttachmentDirection(const PrintMesh& mesh, const std::vector<std::uint32_t>& loop)
{
    const Point none{};
    const std::size_t n = loop.size();
    // Fewer than three entries enclose no area; the zero point means no direction.
    if (n < 3 || mesh.vertices.empty())
        return none;
    for (std::uint32_t entry : loop) {
        if (entry >= mesh.vertices.size())
            return none;
    }

    // Newell's normal is twice the loop's vector area, so it also works for a loop that
    // is not quite planar or not convex.
    Point normal;
    Point sum;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& c = mesh.vertices[loop[i]];
        const Point& d = mesh.vertices[loop[(i + 1) % n]];
        normal.x += (c.y - d.y) * (c.z + d.z);
        normal.y += (c.z - d.z) * (c.x + d.x);
        normal.z += (c.x - d.x) * (c.y + d.y);
        sum.x += c.x;
        sum.y += c.y;
        sum.z += c.z;
    }
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // The bound is absolute, on twice the area, so a tiny or nearly collinear loop gives no
    // direction.
    if (length < 1e-9)
        return none;
    const Point u{normal.x / length, normal.y / length, normal.z / length};

    Point meshCentre;
    for (const Point& vertex : mesh.vertices) {
        meshCentre.x += vertex.x;
        meshCentre.y += vertex.y;
        meshCentre.z += vertex.z;
    }
    const double vertexCount = static_cast<double>(mesh.vertices.size());
    const double loopCount = static_cast<double>(n);
    const Point towardsLoop{sum.x / loopCount - meshCentre.x / vertexCount,
                            sum.y / loopCount - meshCentre.y / vertexCount,
                            sum.z / loopCount - meshCentre.z / vertexCount};
    const double along = towardsLoop.x * u.x + towardsLoop.y * u.y + towardsLoop.z * u.z;
    // Example: a loop centred at z = 1 above a mesh centred at the origin, with normal (0,0,-1),
    // has along = -1, so (0,0,1) is returned; along exactly zero keeps u.
    if (along < 0.0)
        return Point{-u.x, -u.y, -u.z};
    return u;
}

double maximumBoundsDeviation(const MeshBounds& a, const MeshBounds& b)
{
    // Invalid bounds carry no coordinates, so they differ from anything by infinity.
    if (!a.valid || !b.valid)
        return std::numeric_limits<double>::infinity();
    return std::max({std::abs(a.minimum.x - b.minimum.x), std::abs(a.minimum.y - b.minimum.y),
                     std::abs(a.minimum.z - b.minimum.z), std::abs(a.maximum.x - b.maximum.x),
                     std::abs(a.maximum.y - b.maximum.y), std::abs(a.maximum.z - b.maximum.z)});
}

} // namespace ZedirOruveved
