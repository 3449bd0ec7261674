// analyse-mesh FILE: reads a mesh file (STL, OBJ, OFF or PLY) with the installed
// library, analyses it and prints a few counts and the verdict, and for a rejected mesh
// what a repair in this process would make of it. Exit code 0 when the mesh is accepted
// as a Boolean operand, 1 when it is rejected, 2 when the file cannot be read.
#include <geometry/analyze_source.h>
#include <geometry/mesh_validation.h>
#include <mesh_files/mesh_file_reading.h>
#include <repair/mesh_repair.h>

#include <QString>

#include <iostream>

using namespace ZedirOruveved;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: analyse-mesh FILE\n";
        return 2;
    }
    const MeshFileReading reading = readMeshFile(QString::fromLocal8Bit(argv[1]));
    if (!reading.read) {
        std::cerr << argv[1] << ": " << reading.problem << '\n';
        return 2;
    }
    const MeshAnalysisResult analysis = analyzeSource(reading.mesh, MeshAnalysisOptions{});
    const MeshValidationResult verdict = validateBooleanOperand(analysis);
    std::cout << argv[1] << ": " << analysis.vertexCount << " vertices, " << analysis.triangleCount
              << " triangles, volume " << analysis.volume << '\n'
              << (verdict.code == MeshValidationCode::Accepted ? std::string("accepted") : verdict.message) << '\n';
    if (verdict.code == MeshValidationCode::Accepted)
        return 0;
    const RepairResult repair = repairMesh(reading.mesh, RepairOptions{});
    std::cout << "repair: " << repair.message << " (" << repair.steps.size() << " steps)\n";
    return 1;
}
