// A parent application in miniature: runs one isolated union of two cubes with the worker
// program named by its argument and ends. The orphan test kills it while its worker runs.
#include "boolean/mesh_boolean_service.h"
#include "support/test_meshes.h"

#include <QCoreApplication>

using namespace ZedirOruveved;

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    McutMeshBooleanService service(QString::fromLocal8Bit(argv[1]), 30000, booleanMemoryLimitBytes, true);
    const PrintMesh cube = TestMeshes::unitCube();
    const MeshBooleanResult result = service.unite(cube, TestMeshes::translated(cube, {0.5, 0.5, 0.5}));
    return static_cast<int>(result.error);
}
