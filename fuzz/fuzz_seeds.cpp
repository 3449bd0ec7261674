// Writes the seed corpora of the fuzz targets into <folder>/input, <folder>/output,
// <folder>/analysis and <folder>/mesh_files, with the project's own writers and test
// meshes, so the seeds always follow the current formats. Usage: morvane_fuzz_seeds <folder>
#include "exchange/worker_protocol.h"
#include "fuzz_mesh.h"
#include "mesh_file_names.h"
#include "mesh_files/mesh_file_format.h"
#include "mesh_files/mesh_file_writing.h"
#include "support/ply_fixtures.h"
#include "support/test_meshes.h"
#include "support/three_mf_packages.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

namespace {

// Succeeds only when the file opens, every byte is written and the flush succeeds; Truncate
// replaces an older seed with the same name.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Builds a boolean worker result from an error, a text and a mesh; the mesh defaults to empty for
// the failure outcomes.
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
    // Wrong usage exits with 2 and write failures exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Creates the four corpus folders up front. mkpath also succeeds on folders that already
    // exist, so the tool can run again on the same folder.
    for (const char* sub : {"input", "output", "analysis", "mesh_files"}) {
        if (!root.mkpath(QString::fromLatin1(sub))) {
            std::fprintf(stderr, "cannot create %s/%s\n", argv[1], sub);
            return 1;
        }
    }
    // Each write is and-ed into ok instead of returning early, so one failed seed does not stop
    // the rest and the exit code still reports it.
    bool ok = true;
    auto in = [&](const char* name) { return root.filePath(QString("input/") + name); };
    auto out = [&](const char* name) { return root.filePath(QString("output/") + name); };
    // Analysis seeds use the FuzzMesh encoding, so the options byte given here is the one the
    // analysis target reads back.
    auto mesh = [&](const char* name, const PrintMesh& m, std::uint8_t options) {
        const std::vector<std::uint8_t> bytes = FuzzMesh::encode(m, options);
        ok &= writeBytes(root.filePath(QString("analysis/") + name),
                         QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    };

    using namespace TestMeshes;
    const PrintMesh tetra = tetrahedron();
    const PrintMesh cube = unitCube();
    // A single triangle over three vertices, used both as boolean operands and as an analysis
    // seed.
    const PrintMesh single{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};

    // Each input record lists the request, the first operand, the second operand and the limits;
    // {} leaves the limits at their defaults.
    ok &= writeInputFile(in("union-tetrahedra"),
                         {plainRequest(false), tetra, translated(tetra, {0.5, 0.5, 0.5}), {}}) == WriteOutcome::Written;
    ok &= writeInputFile(in("difference-cube-tetrahedron"), {plainRequest(true), cube, tetra, {}}) ==
          WriteOutcome::Written;
    ok &= writeInputFile(in("single-triangles"), {plainRequest(false), single, single, {}}) == WriteOutcome::Written;
    ok &= writeInputFile(in("icosphere-open-box"), {plainRequest(true), icosphere(1), openBox(), {}}) ==
          WriteOutcome::Written;
    // Format 2: an intersection, and a difference that accepts several shells.
    ok &= writeInputFile(in("format2-intersection"),
                         {BooleanRequest{BooleanOperationKind::Intersection, false}, cube, tetra, {}}) ==
          WriteOutcome::Written;
    ok &= writeInputFile(in("format2-hollowing"), {BooleanRequest{BooleanOperationKind::Difference, true},
                                                   scaled(cube, 4.0),
                                                   translated(cube, {1, 1, 1}),
                                                   {}}) == WriteOutcome::Written;
    // Raised limits: a plain union that travels in format 2 with its two limit words.
    ok &= writeInputFile(in("format2-raised-limits"),
                         {plainRequest(false), cube, tetra, WorkerLimits{200000, booleanMemoryLimitBytes}}) ==
          WriteOutcome::Written;

    // A repair of a tetrahedron with a face missing, and the answers a worker gives.
    {
        // Dropping the last triangle leaves the tetrahedron with a face missing, and the repair
        // options add a weld distance of 0.01.
        WorkerInput repair;
        repair.source = tetra;
        repair.source.triangles.pop_back();
        repair.repair = RepairOptions{};
        repair.repair->weldDistance = 0.01;
        ok &= writeInputFile(in("format2-repair"), repair) == WriteOutcome::Written;
        // A successful repair answer that returns the full tetrahedron with two steps, a weld step
        // and then a hole-filling step.
        RepairWorkerOutput answer;
        answer.mesh = tetra;
        RepairStep fill;
        fill.kind = RepairStepKind::FillHoles;
        fill.holesFilled = 1;
        fill.facesAdded = 1;
        fill.holesLeftOpen = {200};
        RepairStep weld;
        weld.places = {1, 2};
        answer.steps = {weld, fill};
        ok &= writeRepairOutputFile(out("repair-filled"), answer) == WriteOutcome::Written;
        // The same record is reused as a failure answer. The status becomes the LimitExceeded
        // code, and the mesh and steps are cleared so that only the status and message are left.
        answer.status = static_cast<std::int32_t>(RepairError::LimitExceeded);
        answer.message = QStringLiteral("weld distance brings too many vertices together to compare");
        answer.mesh = PrintMesh();
        answer.steps.clear();
        ok &= writeRepairOutputFile(out("repair-limit"), answer) == WriteOutcome::Written;
    }

    ok &= writeOutputFile(out("success-tetrahedron"), outcome(MeshBooleanError::None, "", tetra)) ==
          WriteOutcome::Written;
    // The message holds one two-byte and one four-byte UTF-8 character, to exercise text encoding
    // in the output format.
    ok &= writeOutputFile(out("success-cube-message"),
                          outcome(MeshBooleanError::None, "r\u00e9sultat \U0001D11E", cube)) == WriteOutcome::Written;
    ok &= writeOutputFile(out("operand-rejected"), outcome(MeshBooleanError::OperandInvalid,
                                                           "Boolean additive: mesh is open")) == WriteOutcome::Written;
    ok &= writeOutputFile(out("resource-limit-abc"), outcome(MeshBooleanError::ResourceLimit, "abc")) ==
          WriteOutcome::Written;
    // A null text, which only a foreign writer produces: format 1, status 5, count 0xFFFFFFFF.
    ok &= writeBytes(out("null-message"), QByteArray::fromHex("0000000100000005ffffffff"));

    // Options 0 leaves bit 4 clear, so the analysis target uses its default budget.
    mesh("tetrahedron", tetra, 0);
    {
        // Corners near the largest doubles: box centres overflow to infinity.
        const double big = std::numeric_limits<double>::max();
        // Replaces two corners with coordinates at the largest finite magnitude, then appends a
        // third such vertex and a triangle that uses it.
        PrintMesh huge = tetra;
        huge.vertices[0] = {big, big, big};
        huge.vertices[1] = {-big, big, 0};
        huge.vertices.push_back({big, -big, -big});
        huge.triangles.push_back({4, 1, 2});
        mesh("near-largest-doubles", huge, 0);
    }
    mesh("cube", cube, 0);
    // 0x13 sets bit 4 with a low nibble of 3, so the analysis target caps the search at 3 exact
    // tests.
    mesh("cube-budget-3", cube, 0x13);
    mesh("tetrahedron-inward", reversed(tetra), 0);
    mesh("open-box", openBox(), 0);
    mesh("icosphere", icosphere(1), 0);
    mesh("cylinder", cylinder(8, 1.0, 0.0, 2.0), 0);
    mesh("crossing-cubes", combined(cube, translated(cube, {0.5, 0.5, 0.5})), 0);
    mesh("tetrahedron-and-mirror", combined(tetra, scaled(tetra, -1.0)), 0);
    mesh("single-triangle", single, 0);
    // Mixes faults in one mesh: a NaN coordinate, a coordinate at the largest double, an extra
    // triangle over vertices 0, 1 and 2, and a triangle that repeats index 3.
    PrintMesh broken = tetra;
    broken.vertices[1].x = std::numeric_limits<double>::quiet_NaN();
    broken.vertices[2].y = std::numeric_limits<double>::max();
    broken.triangles.push_back({2, 1, 0});
    broken.triangles.push_back({3, 3, 1});
    mesh("non-finite-duplicate-degenerate", broken, 0);

    // Mesh files: the first byte picks the file name, and with it the format.
    auto meshFile = [&](const std::string& name, std::size_t nameIndex, const QByteArray& bytes) {
        // The prefix byte is the index into FuzzMeshFiles::fileNames; the cast keeps only the low
        // byte of the index.
        QByteArray seed(1, static_cast<char>(nameIndex));
        ok &= writeBytes(root.filePath(QString::fromStdString("mesh_files/" + name)), seed + bytes);
    };
    for (std::size_t index = 0; index < FuzzMeshFiles::fileNameCount; ++index) {
        const QString fileName = QString::fromLatin1(FuzzMeshFiles::fileNames[index]);
        const std::optional<MeshFileFormat> format = meshFileFormatFromPath(fileName);
        // A listed name whose extension maps to no format marks the run as failed, and that name
        // gets no seeds.
        ok &= format.has_value();
        if (!format)
            continue;
        const std::string extension = fileName.section(QLatin1Char('.'), -1).toStdString();
        // Every format is written once in binary and once as text for three meshes, giving names
        // such as cube-text.<extension>. A non-empty problem from meshFileBytes marks the run as
        // failed.
        for (const bool text : {false, true}) {
            for (const auto& [name, m] :
                 {std::pair{"tetrahedron", tetra}, std::pair{"cube", cube}, std::pair{"open-box", openBox()}}) {
                std::string problem;
                const QByteArray bytes = meshFileBytes(m, *format, MeshFileWriting{text}, problem);
                ok &= problem.empty();
                meshFile(std::string(name) + (text ? "-text." : ".") + extension, index, bytes);
            }
        }
        // PLY also gets one binary tetrahedron for each fixture layout, numbered from 0.
        if (*format == MeshFileFormat::Ply) {
            int layoutNumber = 0;
            for (const TestPly::Layout& layout : TestPly::layouts()) {
                const std::string bytes = TestPly::binaryPly(tetra, layout);
                meshFile("tetrahedron-layout-" + std::to_string(layoutNumber++) + ".ply", index,
                         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            }
        }
    }
    // Polygon faces, which the readers split into triangles.
    for (std::size_t index = 0; index < FuzzMeshFiles::fileNameCount; ++index) {
        const std::optional<MeshFileFormat> format =
            meshFileFormatFromPath(QString::fromLatin1(FuzzMeshFiles::fileNames[index]));
        // Comparing the optional with a format is false when no format was found, so such names
        // get no polygon seed. The OBJ seed uses negative relative indices and the v/vt/vn and
        // v//vn index forms.
        if (format == MeshFileFormat::Off)
            meshFile("quad-and-pentagon.off", index,
                     "OFF\n6 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0.5 0\n2 2 0\n4 0 1 2 3\n5 1 4 5 2 3\n");
        else if (format == MeshFileFormat::Obj)
            meshFile("quad-relative.obj", index, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\nf 1/1/1 2//2 3\n");
    }
    // 3MF packages with their parts stored, so that mutations reach the XML past the
    // deflate layer: several build items with transforms, components, a unit, required
    // extensions; and one written with data descriptors.
    for (std::size_t index = 0; index < FuzzMeshFiles::fileNameCount; ++index) {
        // Only 3MF file names get these package seeds.
        if (meshFileFormatFromPath(QString::fromLatin1(FuzzMeshFiles::fileNames[index])) != MeshFileFormat::ThreeMf)
            continue;
        namespace Packages = ThreeMfPackages;
        // Object 3 has no mesh of its own, only a component that places object 2 with a transform.
        // The build lists object 1 and object 3, the second with its own transform.
        const std::string objects = Packages::meshObject(1, cube) + Packages::meshObject(2, tetra) +
                                    "<object id=\"3\"><components><component objectid=\"2\" "
                                    "transform=\"2 0 0 0 2 0 0 0 2 1 2 3\"/></components></object>";
        const std::string build = "<build><item objectid=\"1\"/><item objectid=\"3\" "
                                  "transform=\"0 1 0 -1 0 0 0 0 1 5 6 7\"/></build>";
        // Extra model attributes: an inch unit, two namespace declarations and both prefixes
        // listed as required extensions.
        const std::string extensions =
            "unit=\"inch\" xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\" "
            "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\" requiredextensions=\"p m\"";
        meshFile(
            "plate-stored.3mf", index,
            Packages::package(Packages::model("<resources>" + objects + "</resources>" + build, extensions), false));
        meshFile("tetrahedron-stored.3mf", index,
                 Packages::package(Packages::model("<resources>" + Packages::meshObject(1, tetra) +
                                                   "</resources><build><item objectid=\"1\"/></build>"),
                                   false));
        // The same cube as a streamed package whose entries carry InfoZip-style data descriptors.
        meshFile("cube-descriptors.3mf", index,
                 Packages::streamedPackage(Packages::model("<resources>" + Packages::meshObject(1, cube) +
                                                           "</resources><build><item objectid=\"1\"/></build>"),
                                           Packages::DescriptorStyle::InfoZip));
    }

    // Reports the failure only after every seed has been tried.
    if (!ok) {
        std::fprintf(stderr, "cannot write every seed into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
