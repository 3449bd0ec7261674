// The service's dispatch between the worker process and the calling process, and what it
// tells about its backend.

#include "boolean/mesh_boolean_service.h"

#include "boolean/boolean_pipeline.h"
#include "boolean/worker_supervision.h"
#include "engine/mcut_api.h"

namespace ZedirOruveved {

namespace {
constexpr const char* backendVersion = "1.2.0-047d75f-portability1";
}

MeshBooleanResult McutMeshBooleanService::unite(const PrintMesh& source, const PrintMesh& additive)
{
    if (configuration_.isolated)
        return runWorker(source, additive, false);
    return uniteInWorker(source, additive, configuration_.stepObserver);
}

MeshBooleanResult McutMeshBooleanService::subtract(const PrintMesh& source, const PrintMesh& passage)
{
    if (configuration_.isolated)
        return runWorker(source, passage, true);
    return subtractInWorker(source, passage, configuration_.stepObserver);
}

MeshBooleanResult McutMeshBooleanService::runWorker(const PrintMesh& source, const PrintMesh& operand,
                                                    bool subtract) const
{
    return WorkerSupervision::runWorker(configuration_, source, operand, subtract);
}

MeshBooleanResult McutMeshBooleanService::uniteInWorker(const PrintMesh& source, const PrintMesh& additive,
                                                        const BooleanStepObserver& observer)
{
    return BooleanPipeline::unite(source, additive, observer);
}

MeshBooleanResult McutMeshBooleanService::subtractInWorker(const PrintMesh& source, const PrintMesh& passage,
                                                           const BooleanStepObserver& observer)
{
    return BooleanPipeline::subtract(source, passage, observer);
}

QString McutMeshBooleanService::versionIdentity() const
{
    return QString::fromLatin1(backendVersion);
}

const char* McutMeshBooleanService::version()
{
    return backendVersion;
}

bool McutMeshBooleanService::available()
{
    McContext context = nullptr;
    if (mcCreateContext(&context, 0) != MC_NO_ERROR)
        return false; // a failed creation leaves nothing to release
    mcReleaseContext(context);
    return true;
}

} // namespace ZedirOruveved
