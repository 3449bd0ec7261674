#pragma once
// The repair's CGAL vocabulary: exact predicates over the double coordinates as they
// stand, a halfedge surface mesh, and conversions of the faces to CGAL's soup form.

#include "geometry/print_mesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cstddef>
#include <vector>

namespace ZedirOruveved::RepairDetail {

using RepairKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using KernelPoint = RepairKernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<KernelPoint>;
using SoupPolygon = std::array<std::size_t, 3>;

inline std::vector<KernelPoint> kernelPoints(const std::vector<Point>& points)
{
    std::vector<KernelPoint> result;
    result.reserve(points.size());
    for (const Point& p : points)
        result.emplace_back(p.x, p.y, p.z);
    return result;
}

inline std::vector<SoupPolygon> soupPolygons(const std::vector<Triangle>& triangles)
{
    std::vector<SoupPolygon> result;
    result.reserve(triangles.size());
    for (const Triangle& t : triangles)
        result.push_back({t[0], t[1], t[2]});
    return result;
}

} // namespace ZedirOruveved::RepairDetail
