#pragma once
// A plain union or difference run by the pipeline in this process, the way the worker
// runs it: the in-process answer that tests compare the worker, the command line and the
// backend against.

#include "boolean/mesh_boolean_service.h"
#include "geometry/print_mesh.h"

namespace ZedirOruveved::TestPipeline {

inline MeshBooleanResult run(bool difference, const PrintMesh& source, const PrintMesh& operand)
{
    return difference ? McutMeshBooleanService::subtractInWorker(source, operand)
                      : McutMeshBooleanService::uniteInWorker(source, operand);
}

} // namespace ZedirOruveved::TestPipeline
