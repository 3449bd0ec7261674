// Writes the seed corpora of the fuzz targets into <folder>/input, <folder>/output and
// <folder>/analysis, with the project's own writers and test meshes, so the seeds always
// follow the current formats. Usage: morvane_fuzz_seeds <folder>
#include "boolean/worker_protocol.h"
#include "fuzz_mesh.h"
#include "support/test_meshes.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

MeshBooleanResult outcome(MeshBooleanError error, std::string message, PrintMesh mesh = {})
{
    MeshBooleanResult result;
    result.error = error;
    result.message = std::move(message);
    result.mesh = std::move(mesh);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char* sub : {"input", "output", "analysis"}) {
        if (!root.mkpath(QString::fromLatin1(sub))) {
            std::fprintf(stderr, "cannot create %s/%s\n", argv[1], sub);
            return 1;
        }
    }
    bool ok = true;
    auto in = [&](const char* name) { return root.filePath(QString("input/") + name); };
    auto out = [&](const char* name) { return root.filePath(QString("output/") + name); };
    auto mesh = [&](const char* name, const PrintMesh& m, std::uint8_t options) {
        const std::vector<std::uint8_t> bytes = FuzzMesh::encode(m, options);
        ok &= writeBytes(root.filePath(QString("analysis/") + name),
                         QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    };

    using namespace TestMeshes;
    const PrintMesh tetra = tetrahedron();
    const PrintMesh cube = unitCube();
    const PrintMesh single{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};

    ok &= writeInputFile(in("union-tetrahedra"), {false, tetra, translated(tetra, {0.5, 0.5, 0.5})}) ==
          WriteOutcome::Written;
    ok &= writeInputFile(in("difference-cube-tetrahedron"), {true, cube, tetra}) == WriteOutcome::Written;
    ok &= writeInputFile(in("single-triangles"), {false, single, single}) == WriteOutcome::Written;
    ok &= writeInputFile(in("icosphere-open-box"), {true, icosphere(1), openBox()}) == WriteOutcome::Written;
    // Format 2: an intersection, and a difference that accepts several shells.
    ok &= writeInputFile(in("format2-intersection"),
                         {false, cube, tetra, BooleanRequest{BooleanOperationKind::Intersection, false}}) ==
          WriteOutcome::Written;
    ok &= writeInputFile(in("format2-hollowing"),
                         {false, scaled(cube, 4.0), translated(cube, {1, 1, 1}), BooleanRequest{BooleanOperationKind::Difference, true}}) ==
          WriteOutcome::Written;

    ok &= writeOutputFile(out("success-tetrahedron"), outcome(MeshBooleanError::None, "", tetra)) ==
          WriteOutcome::Written;
    ok &= writeOutputFile(out("success-cube-message"),
                          outcome(MeshBooleanError::None, "r\u00e9sultat \U0001D11E", cube)) == WriteOutcome::Written;
    ok &= writeOutputFile(out("operand-rejected"), outcome(MeshBooleanError::OperandInvalid,
                                                           "Boolean additive: mesh is open")) == WriteOutcome::Written;
    ok &= writeOutputFile(out("resource-limit-abc"), outcome(MeshBooleanError::ResourceLimit, "abc")) ==
          WriteOutcome::Written;
    // A null text, which only a foreign writer produces: format 1, status 5, count 0xFFFFFFFF.
    ok &= writeBytes(out("null-message"), QByteArray::fromHex("0000000100000005ffffffff"));

    mesh("tetrahedron", tetra, 0);
    mesh("cube", cube, 0);
    mesh("cube-budget-3", cube, 0x13);
    mesh("tetrahedron-inward", reversed(tetra), 0);
    mesh("open-box", openBox(), 0);
    mesh("icosphere", icosphere(1), 0);
    mesh("cylinder", cylinder(8, 1.0, 0.0, 2.0), 0);
    mesh("crossing-cubes", combined(cube, translated(cube, {0.5, 0.5, 0.5})), 0);
    mesh("tetrahedron-and-mirror", combined(tetra, scaled(tetra, -1.0)), 0);
    mesh("single-triangle", single, 0);
    PrintMesh broken = tetra;
    broken.vertices[1].x = std::numeric_limits<double>::quiet_NaN();
    broken.vertices[2].y = std::numeric_limits<double>::max();
    broken.triangles.push_back({2, 1, 0});
    broken.triangles.push_back({3, 3, 1});
    mesh("non-finite-duplicate-degenerate", broken, 0);

    if (!ok) {
        std::fprintf(stderr, "cannot write every seed into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
