/*
 * Builds the torus that the file benchmarks share and writes it once into a temporary folder in
 * seven formats. `largeTorus` and `largeFiles` hold function-local statics, so the mesh and the
 * files are made on first use and reused by every later benchmark. `torus` places rings of
 * vertices around the main circle and splits each grid quad into two triangles, wrapping at both
 * seams.
 */
#include "mesh_file_bench_files.h"

#include "mesh_files/mesh_file_writing.h"

#include <QDir>

#include <cmath>
#include <memory>
#include <numbers>

namespace ZedirOruveved::BenchFiles {

PrintMesh torus(std::uint32_t around, std::uint32_t across, double major, double minor)
{
    PrintMesh mesh;
    mesh.vertices.reserve(std::size_t{around} * across);
    for (std::uint32_t i = 0; i < around; ++i) {
        // `u` is the angle around the main circle and `v` the angle around the tube. Vertex (i, j)
        // lands at index i·across + j.
        const double u = 2.0 * std::numbers::pi * i / around;
        for (std::uint32_t j = 0; j < across; ++j) {
            const double v = 2.0 * std::numbers::pi * j / across;
            mesh.vertices.push_back({(major + minor * std::cos(v)) * std::cos(u),
                                     (major + minor * std::cos(v)) * std::sin(u), minor * std::sin(v)});
        }
    }
    mesh.triangles.reserve(std::size_t{around} * across * 2);
    for (std::uint32_t i = 0; i < around; ++i) {
        for (std::uint32_t j = 0; j < across; ++j) {
            // a, b, c and d are the quad's corners. The modulo wraps the last ring and the last
            // column back to 0: with around = 1000 and i = 999, b and c use ring 0, which closes
            // the surface. This gives 2·around·across triangles, so 1000 × 500 × 2 = 1,000,000.
            const std::uint32_t a = i * across + j;
            const std::uint32_t b = ((i + 1) % around) * across + j;
            const std::uint32_t c = ((i + 1) % around) * across + (j + 1) % across;
            const std::uint32_t d = i * across + (j + 1) % across;
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    }
    return mesh;
}

const PrintMesh& largeTorus()
{
    static const PrintMesh mesh = torus(1000, 500, 10.0, 3.0);
    return mesh;
}

const LargeFiles& largeFiles()
{
    // The temporary folder lives inside the static object, so the files stay on disk until the
    // program ends.
    static const std::unique_ptr<LargeFiles> files = [] {
        auto made = std::make_unique<LargeFiles>();
        const QDir folder(made->folder.path());
        made->stl = folder.filePath("torus.stl");
        made->ply = folder.filePath("torus.ply");
        made->threeMf = folder.filePath("torus.3mf");
        writeMeshFile(made->stl, largeTorus(), {});
        writeMeshFile(made->ply, largeTorus(), {});
        writeMeshFile(made->threeMf, largeTorus(), {});
        made->asciiStl = folder.filePath("ascii.stl");
        made->obj = folder.filePath("torus.obj");
        made->off = folder.filePath("torus.off");
        made->asciiPly = folder.filePath("ascii.ply");
        // The ASCII STL and ASCII PLY pass `MeshFileWriting{true}`; OBJ and OFF use the default
        // settings.
        writeMeshFile(made->asciiStl, largeTorus(), MeshFileWriting{true});
        writeMeshFile(made->obj, largeTorus(), {});
        writeMeshFile(made->off, largeTorus(), {});
        writeMeshFile(made->asciiPly, largeTorus(), MeshFileWriting{true});
        return made;
    }();
    return *files;
}

} // namespace ZedirOruveved::BenchFiles
