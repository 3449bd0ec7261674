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
    if (configuration_.acceptShells)
        return run(source, additive, BooleanOperationKind::Union);
    if (configuration_.isolated)
        return runWorker(source, additive, false);
    return uniteInWorker(source, additive, configuration_.stepObserver);
}

MeshBooleanResult McutMeshBooleanService::subtract(const PrintMesh& source, const PrintMesh& passage)
{
    if (configuration_.acceptShells)
        return run(source, passage, BooleanOperationKind::Difference);
    if (configuration_.isolated)
        return runWorker(source, passage, true);
    return subtractInWorker(source, passage, configuration_.stepObserver);
}

MeshBooleanResult McutMeshBooleanService::uniteAll(std::span<const PrintMesh> operands,
                                                   const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace)
{
    std::vector<const PrintMesh*> all;
    for (const PrintMesh& operand : operands)
        all.push_back(&operand);
    return runAll(BooleanOperationKind::Union, all, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::subtractAll(const PrintMesh& source, std::span<const PrintMesh> passages,
                                                      const BooleanSequenceObserver& observer,
                                                      BooleanSequenceTrace* trace)
{
    std::vector<const PrintMesh*> all = {&source};
    for (const PrintMesh& passage : passages)
        all.push_back(&passage);
    return runAll(BooleanOperationKind::Difference, all, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::intersectAll(std::span<const PrintMesh> operands,
                                                       const BooleanSequenceObserver& observer,
                                                       BooleanSequenceTrace* trace)
{
    std::vector<const PrintMesh*> all;
    for (const PrintMesh& operand : operands)
        all.push_back(&operand);
    return runAll(BooleanOperationKind::Intersection, all, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::runAll(BooleanOperationKind operation,
                                                 const std::vector<const PrintMesh*>& operands,
                                                 const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace)
{
    const PairBoolean pair = [this](const PrintMesh& first, const PrintMesh& second, BooleanOperationKind kind) {
        switch (kind) {
        case BooleanOperationKind::Union:
            break;
        case BooleanOperationKind::Difference:
            return subtract(first, second);
        case BooleanOperationKind::Intersection:
            return intersect(first, second);
        }
        return unite(first, second);
    };
    return BooleanSequence::run(operation, operands, configuration_.acceptShells, pair, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::runWorker(const PrintMesh& source, const PrintMesh& operand,
                                                    bool subtract) const
{
    return WorkerSupervision::runWorker(configuration_, source, operand, subtract);
}

MeshBooleanResult McutMeshBooleanService::intersect(const PrintMesh& source, const PrintMesh& clip)
{
    return run(source, clip, BooleanOperationKind::Intersection);
}

MeshBooleanResult McutMeshBooleanService::run(const PrintMesh& source, const PrintMesh& operand,
                                              BooleanOperationKind operation) const
{
    const BooleanRequest request{operation, configuration_.acceptShells};
    if (configuration_.isolated)
        return runWorker(source, operand, request);
    return runInWorker(source, operand, request, configuration_.stepObserver);
}

MeshBooleanResult McutMeshBooleanService::runWorker(const PrintMesh& source, const PrintMesh& operand,
                                                    const BooleanRequest& request) const
{
    return WorkerSupervision::runWorker(configuration_, source, operand, request);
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

MeshBooleanResult McutMeshBooleanService::intersectInWorker(const PrintMesh& source, const PrintMesh& clip,
                                                            const BooleanStepObserver& observer)
{
    return BooleanPipeline::intersect(source, clip, observer);
}

MeshBooleanResult McutMeshBooleanService::runInWorker(const PrintMesh& source, const PrintMesh& operand,
                                                      const BooleanRequest& request,
                                                      const BooleanStepObserver& observer)
{
    return BooleanPipeline::run(source, operand, request, observer);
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
