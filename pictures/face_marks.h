#pragma once
// What the analysis found on each face, for a person to see in a mesh viewer: every
// triangle gets one mark and each mark one colour. A face with several findings takes
// the first that applies in the order of MarkedFace below.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {

enum class FaceMark : std::uint8_t {
    InvalidIndex,     // a corner past the vertex count; cannot be drawn
    Degenerate,       // repeats a corner or has (almost) no area
    Duplicate,        // same corners as an earlier face (the earlier one is marked too)
    SelfIntersecting, // crosses another face
    NonManifold,      // on an edge of more than two faces, or at a vertex of several fans
    OpenEdge,         // on an edge of a single face
    Flipped,          // wound against its neighbours (see flipped_faces.h)
    ShellAtFault,     // in a shell that the rule for several shells refused (inside out, touching another, ...)
    Clean,            // nothing found
};

constexpr std::array<FaceMark, 9> allFaceMarks = {
    FaceMark::InvalidIndex,     FaceMark::Degenerate,   FaceMark::Duplicate,
    FaceMark::SelfIntersecting, FaceMark::NonManifold,  FaceMark::OpenEdge,
    FaceMark::Flipped,          FaceMark::ShellAtFault, FaceMark::Clean};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// One mark per triangle of `mesh`, from the issues of its analysis, the flipped faces and
// the faces of the shells at fault.
// - Needs `analysis` to be the analysis of `mesh` with its issues collected, `flipped` to
//   hold face indices (those of flippedFaces), and `shellAtFault` the faces of the shells
//   a verdict names (empty when none does).
std::vector<FaceMark> faceMarks(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                                const std::vector<std::uint64_t>& flipped,
                                const std::vector<std::uint32_t>& shellAtFault = {});

Colour faceMarkColour(FaceMark mark);
// The enumerator's name ("OpenEdge"), the key of the JSON report's colour table.
const char* faceMarkName(FaceMark mark);
// A few words for the report: "red", "self-intersecting".
const char* faceMarkColourName(FaceMark mark);
const char* faceMarkMeaning(FaceMark mark);

} // namespace ZedirOruveved
