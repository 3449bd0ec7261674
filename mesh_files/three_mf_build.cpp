/*
 * Turns a 3MF model's build items into printable meshes by expanding each item's object and the
 * components nested inside it. In a first pass, Expander::count walks the component graph depth
 * first with three-state marks. It rejects undefined ids, cycles and too-deep nesting, and it
 * memoizes how many vertices, triangles and placements each object expands to. Only once every
 * item is counted and the total is within the limit does Expander::place copy transformed vertices
 * into one mesh or one mesh per item; place relies on the checks count made.
 */
#include "three_mf_build.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace ZedirOruveved {
namespace {

// What placing one object once adds to the build, counted up to just past the limit.
struct Expansion {
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    std::uint64_t placements = 0; // objects visited, components included
    int height = 0;               // levels of components below the object
};

std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b)
{
    return std::min(a + b, ThreeMfLimits::maximumBuildCount + 1); // both are at most the limit + 1
}

void addExpansion(Expansion& total, const Expansion& part)
{
    total.vertices = saturatedSum(total.vertices, part.vertices);
    total.triangles = saturatedSum(total.triangles, part.triangles);
    total.placements = saturatedSum(total.placements, part.placements);
}

bool beyondLimit(const Expansion& expansion)
{
    return expansion.vertices > ThreeMfLimits::maximumBuildCount ||
           expansion.triangles > ThreeMfLimits::maximumBuildCount ||
           expansion.placements > ThreeMfLimits::maximumBuildCount;
}

enum class Visit { NotYet, InProgress, Done };

std::string nestingProblem()
{
    return "components are nested more than " + std::to_string(ThreeMfLimits::maximumComponentDepth) + " levels deep";
}

// Holds the state shared by both passes: the model, an id-to-index map, per-object marks and
// memoized expansions. target names the mesh that place appends to.
struct Expander {
    const ThreeMfModel& model;
    std::unordered_map<std::uint32_t, std::size_t> objectIndex;
    std::vector<Visit> visits;
    std::vector<Expansion> expansions;
    PrintMesh* target = nullptr;

    // Counts object `index` and everything it contains; returns the problem, or an empty text.
    std::string count(std::size_t index, int depth)
    {
        // An object shared by several components or items is counted only once, and each use adds
        // its memoized expansion. For example, an object with two components of a 10-triangle
        // object gets its own triangles plus 20.
        if (visits[index] == Visit::Done)
            return {};
        const ThreeMfObject& object = model.objects[index];
        // InProgress marks an object on the current path, so meeting it again means a cycle.
        if (visits[index] == Visit::InProgress)
            return "object " + std::to_string(object.id) + " contains itself through its components";
        if (depth > ThreeMfLimits::maximumComponentDepth)
            return nestingProblem();
        visits[index] = Visit::InProgress;
        Expansion expansion{object.mesh.vertices.size(), object.mesh.triangles.size(), 1, 0};
        for (const ThreeMfComponent& component : object.components) {
            const auto found = objectIndex.find(component.objectId);
            if (found == objectIndex.end())
                return "object " + std::to_string(object.id) + " has a component naming object " +
                       std::to_string(component.objectId) + ", which the model does not define";
            if (std::string problem = count(found->second, depth + 1); !problem.empty())
                return problem;
            addExpansion(expansion, expansions[found->second]);
            // Counted in the object, so that the limit holds whatever order the build visits them in.
            expansion.height = std::max(expansion.height, expansions[found->second].height + 1);
            // Depth alone misses nesting reached through an object counted earlier. Suppose B was
            // first counted from an item with height at the limit. A later count(B) returns at
            // once, and only A's height, one more than B's, shows that A goes too deep.
            if (expansion.height > ThreeMfLimits::maximumComponentDepth)
                return nestingProblem();
        }
        expansions[index] = expansion;
        visits[index] = Visit::Done;
        return {};
    }

    void place(std::size_t index, const ThreeMfTransform& transform)
    {
        const ThreeMfObject& object = model.objects[index];
        // Triangle indices are offset by the vertices already in the target: with 100 there,
        // triangle {0, 1, 2} becomes {100, 101, 102}.
        const auto base = static_cast<std::uint32_t>(target->vertices.size());
        for (const Point& point : object.mesh.vertices)
            target->vertices.push_back(applyThreeMfTransform(transform, point));
        for (const Triangle& triangle : object.mesh.triangles)
            target->triangles.push_back({triangle[0] + base, triangle[1] + base, triangle[2] + base});
        for (const ThreeMfComponent& component : object.components)
            place(objectIndex.at(component.objectId), composeThreeMfTransforms(component.transform, transform));
    }
};

} // namespace

// model is not const because the single-item case moves its mesh out.
ThreeMfBuild buildThreeMfMesh(ThreeMfModel& model, bool itemsApart)
{
    ThreeMfBuild build;
    if (model.items.empty()) {
        build.problem = "the build holds no item";
        return build;
    }
    Expander expander{model,
                      {},
                      std::vector<Visit>(model.objects.size(), Visit::NotYet),
                      std::vector<Expansion>(model.objects.size()),
                      &build.mesh};
    // When object ids repeat, emplace keeps the first, so later objects with that id are never
    // reached.
    for (std::size_t k = 0; k < model.objects.size(); ++k)
        expander.objectIndex.emplace(model.objects[k].id, k);

    Expansion total;
    for (std::size_t k = 0; k < model.items.size(); ++k) {
        const auto found = expander.objectIndex.find(model.items[k].objectId);
        if (found == expander.objectIndex.end()) {
            build.problem = "build item " + std::to_string(k + 1) + " names object " +
                            std::to_string(model.items[k].objectId) + ", which the model does not define";
            return build;
        }
        if (std::string problem = expander.count(found->second, 0); !problem.empty()) {
            build.problem = std::move(problem);
            return build;
        }
        // Each item adds its object's full expansion, so an object placed by three items counts
        // three times. The sums saturate just past the limit, so one check after the loop is
        // enough.
        addExpansion(total, expander.expansions[found->second]);
    }
    if (beyondLimit(total)) {
        build.problem = "the build places its objects into more than " +
                        std::to_string(ThreeMfLimits::maximumBuildCount) + " vertices, triangles or placements";
        return build;
    }

    build.items = model.items.size();
    // Kept apart, each item gets its own mesh with indices from zero, and build.mesh stays empty.
    if (itemsApart) {
        build.itemMeshes.resize(model.items.size());
        for (std::size_t k = 0; k < model.items.size(); ++k) {
            expander.target = &build.itemMeshes[k];
            expander.place(expander.objectIndex.at(model.items[k].objectId), model.items[k].transform);
        }
        return build;
    }
    const ThreeMfBuildItem& first = model.items.front();
    ThreeMfObject& firstObject = model.objects[expander.objectIndex.at(first.objectId)];
    // That object's mesh is left moved-from in the model.
    if (model.items.size() == 1 && first.transform.identity && firstObject.components.empty()) {
        build.mesh = std::move(firstObject.mesh); // the common case: no copy of a large mesh
        return build;
    }
    build.mesh.vertices.reserve(total.vertices);
    build.mesh.triangles.reserve(total.triangles);
    for (const ThreeMfBuildItem& item : model.items)
        expander.place(expander.objectIndex.at(item.objectId), item.transform);
    return build;
}

} // namespace ZedirOruveved
