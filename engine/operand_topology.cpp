/*
 * Builds the adjacency of a closed, consistently oriented triangle mesh in linear time. A counting
 * sort groups each vertex's outgoing directed edges, and the reverse of each edge is looked up
 * among its target's outgoing edges to fill `across`. A walk around every used vertex then checks
 * that its triangles form one closed fan, and a flood fill over `across` numbers the
 * edge-connected components. Each stage returns false at its first violation. Corner indices must
 * be below the point count, since they index firstEdge and next directly.
 */
#include "operand_topology.h"

#include <limits>

namespace ZedirOruveved::Engine {

namespace {

// Marks a reverse edge not yet found and a triangle not yet labelled.
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

} // namespace

bool readTopology(const OperandMesh& operand, OperandTopology& topology)
{
    const std::size_t vertexCount = operand.points.size();
    const std::size_t triangleCount = operand.triangles.size();
    // The outgoing edges of each vertex, as 3 * triangle + corner, grouped by vertex.
    std::vector<std::uint32_t> firstEdge(vertexCount + 1, 0);
    for (const auto& t : operand.triangles) {
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            return false;
        for (const std::uint32_t v : t)
            ++firstEdge[v + 1];
    }
    // After the counts and this prefix sum, vertex v's edges occupy outgoing[firstEdge[v],
    // firstEdge[v + 1]); e.g. triangles {0,1,2} and {0,2,3} count [0,2,1,2,1] and sum to
    // [0,2,3,5,6].
    for (std::size_t v = 0; v < vertexCount; ++v)
        firstEdge[v + 1] += firstEdge[v];
    std::vector<std::uint32_t> outgoing(3 * triangleCount);
    {
        std::vector<std::uint32_t> next(firstEdge.begin(), firstEdge.end() - 1);
        for (std::size_t t = 0; t < triangleCount; ++t)
            for (std::uint32_t corner = 0; corner < 3; ++corner)
                outgoing[next[operand.triangles[t][corner]]++] = static_cast<std::uint32_t>(3 * t + corner);
    }
    // Edge 3 * t + corner runs from that corner to the next one, so its target is the following
    // corner.
    auto target = [&](std::uint32_t edge) { return operand.triangles[edge / 3][(edge % 3 + 1) % 3]; };

    // The triangle across each edge: the one holding its reverse, found among the
    // target's outgoing edges.
    topology.across.assign(triangleCount, {});
    for (std::size_t v = 0; v < vertexCount; ++v) {
        for (std::uint32_t i = firstEdge[v]; i < firstEdge[v + 1]; ++i) {
            const std::uint32_t edge = outgoing[i];
            const std::uint32_t to = target(edge);
            for (std::uint32_t j = i + 1; j < firstEdge[v + 1]; ++j)
                if (target(outgoing[j]) == to)
                    return false; // the same directed edge twice
            std::uint32_t found = none;
            for (std::uint32_t j = firstEdge[to]; j < firstEdge[to + 1]; ++j)
                if (target(outgoing[j]) == v) {
                    found = outgoing[j];
                    break;
                }
            if (found == none)
                return false; // open, or neighbours disagree on orientation
            // Each outgoing entry is visited once, so every edge of every triangle has a neighbour
            // before the fan walk reads across.
            topology.across[edge / 3][edge % 3] = found / 3;
        }
    }

    // One fan per vertex: turning around it from one of its triangles reaches all of them.
    auto cornerOf = [&](std::uint32_t triangle, std::uint32_t vertex) {
        const auto& corners = operand.triangles[triangle];
        return corners[0] == vertex ? 0u : corners[1] == vertex ? 1u : 2u;
    };
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::uint32_t valence = firstEdge[v + 1] - firstEdge[v];
        if (valence == 0)
            continue;
        const auto vertex = static_cast<std::uint32_t>(v);
        const std::uint32_t start = outgoing[firstEdge[v]] / 3;
        std::uint32_t triangle = start;
        std::uint32_t steps = 0;
        // Each step moves to the triangle holding v's next outgoing edge. Valence counts v's
        // triangles, since no triangle repeats a corner. A whole fan returns to start after
        // exactly valence steps, a shorter loop leaves triangles in another fan, and the bound
        // ends a walk that runs past valence.
        do {
            // Across the edge coming into v in this triangle lies the next one around v.
            triangle = topology.across[triangle][(cornerOf(triangle, vertex) + 2) % 3];
            ++steps;
        } while (triangle != start && steps <= valence);
        if (steps != valence)
            return false;
    }

    topology.component.assign(triangleCount, none);
    topology.componentCount = 0;
    std::vector<std::uint32_t> stack;
    for (std::size_t seed = 0; seed < triangleCount; ++seed) {
        if (topology.component[seed] != none)
            continue;
        // Labels follow the order of each component's lowest-numbered triangle, starting from 0.
        const std::uint32_t label = topology.componentCount++;
        topology.component[seed] = label;
        stack.push_back(static_cast<std::uint32_t>(seed));
        // Each triangle is pushed once, when it is labelled, so the fill stays linear.
        while (!stack.empty()) {
            const std::uint32_t t = stack.back();
            stack.pop_back();
            for (const std::uint32_t neighbour : topology.across[t])
                if (topology.component[neighbour] == none) {
                    topology.component[neighbour] = label;
                    stack.push_back(neighbour);
                }
        }
    }
    return true;
}

} // namespace ZedirOruveved::Engine
