// The service's one entry, which runs a request in the worker process or in the calling
// process, its shorthands, and what it tells about its backend.

#include "boolean/mesh_boolean_service.h"

#include "boolean/boolean_pipeline.h"
#include "boolean/worker_supervision.h"
#include "engine/mcut_api.h"

namespace ZedirOruveved {

namespace {
// The one text is returned by both version() and versionIdentity(), so the static query and an
// instance's report always agree.
constexpr const char* backendVersion = "1.2.0-047d75f-portability1";
}

MeshBooleanResult McutMeshBooleanService::run(const PrintMesh& source, const PrintMesh& operand,
                                              const BooleanRequest& request)
{
    // Empty OperandAnalyses holds two null pointers, so the service analyses both meshes itself,
    // as the header's rule for an analysis not given says.
    return run(source, operand, request, OperandAnalyses{});
}

MeshBooleanResult McutMeshBooleanService::run(const PrintMesh& source, const PrintMesh& operand,
                                              const BooleanRequest& request, const OperandAnalyses& known)
{
    // Isolation is decided on each call from the configuration. The worker path receives the whole
    // configuration, while the in-process pipeline receives only its step observer. Either way
    // `known` spares a second analysis of a mesh already analysed.
    if (configuration_.isolated)
        return WorkerSupervision::runWorker(configuration_, source, operand, request, known);
    return BooleanPipeline::run(source, operand, request, configuration_.stepObserver, known);
}

MeshBooleanResult McutMeshBooleanService::unite(const PrintMesh& source, const PrintMesh& additive)
{
    // requestFor pairs the operation with configuration_.acceptShells, so the shorthands judge
    // shells as the configuration says, whereas callers of run choose this in their own request.
    return run(source, additive, requestFor(BooleanOperationKind::Union));
}

MeshBooleanResult McutMeshBooleanService::subtract(const PrintMesh& source, const PrintMesh& passage)
{
    return run(source, passage, requestFor(BooleanOperationKind::Difference));
}

MeshBooleanResult McutMeshBooleanService::intersect(const PrintMesh& source, const PrintMesh& clip)
{
    return run(source, clip, requestFor(BooleanOperationKind::Intersection));
}

MeshBooleanResult McutMeshBooleanService::uniteAll(std::span<const PrintMesh> operands,
                                                   const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace)
{
    // The span's meshes are addressed, not copied, so every pointer stays valid only while the
    // caller's span lives; that span outlives this call.
    std::vector<const PrintMesh*> all;
    for (const PrintMesh& operand : operands)
        all.push_back(&operand);
    return runAll(BooleanOperationKind::Union, all, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::subtractAll(const PrintMesh& source, std::span<const PrintMesh> passages,
                                                      const BooleanSequenceObserver& observer,
                                                      BooleanSequenceTrace* trace)
{
    // The source goes first so each passage is taken from it; with no passages the list holds the
    // source alone.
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
    // Each step of the sequence goes back through run with its own request and the analyses handed
    // on. So a step is isolated or in-process exactly as a single Boolean of this service would
    // be.
    const PairBoolean pair = [this](const PrintMesh& first, const PrintMesh& second, BooleanOperationKind kind,
                                    const OperandAnalyses& known) {
        return run(first, second, requestFor(kind), known);
    };
    return BooleanSequence::run(operation, operands, configuration_.acceptShells, pair, observer, trace);
}

MeshBooleanResult McutMeshBooleanService::runWorker(const PrintMesh& source, const PrintMesh& operand,
                                                    bool subtract) const
{
    // This bypasses run, so the configuration's `isolated` flag is ignored. No operand analyses
    // are handed over, so the worker path makes its own.
    return WorkerSupervision::runWorker(configuration_, source, operand, plainRequest(subtract));
}

MeshBooleanResult McutMeshBooleanService::uniteInWorker(const PrintMesh& source, const PrintMesh& additive,
                                                        const BooleanStepObserver& observer)
{
    // plainRequest(false) asks for the union and plainRequest(true) for the difference. The
    // pipeline runs with no operand analyses and with the caller's observer rather than the
    // configuration's.
    return BooleanPipeline::run(source, additive, plainRequest(false), observer);
}

MeshBooleanResult McutMeshBooleanService::subtractInWorker(const PrintMesh& source, const PrintMesh& passage,
                                                           const BooleanStepObserver& observer)
{
    return BooleanPipeline::run(source, passage, plainRequest(true), observer);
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
    // The context is created with no flags. Any return other than MC_NO_ERROR counts as the
    // backend being unavailable.
    if (mcCreateContext(&context, 0) != MC_NO_ERROR)
        return false; // a failed creation leaves nothing to release
    // The probe context is released at once, so a successful check leaves no context behind.
    mcReleaseContext(context);
    return true;
}

} // namespace ZedirOruveved
