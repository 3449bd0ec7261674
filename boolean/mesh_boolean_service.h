#pragma once
// The Boolean service: callers ask for a Boolean through MeshBooleanService and always
// get one MeshBooleanResult back; a failed Boolean is a result with an error and a
// message, never an exception. Every Boolean goes through one entry, `run`, which takes
// the operation as a value inside a BooleanRequest; unite, subtract and intersect are
// one-line shorthands over it. McutMeshBooleanService computes it with the MCUT backend,
// in the calling process (the validated pipeline) or, when isolated, in a supervised
// worker process.

#include "boolean/boolean_sequence.h"
#include "boolean/boolean_steps.h"
#include "boolean/mcut_service_configuration.h"
#include "boolean/operand_analyses.h"
#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"

#include "geometry/print_mesh.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace ZedirOruveved {

class MeshBooleanService {
  public:
    virtual ~MeshBooleanService() = default;
    // Union of two solids; source is the first operand.
    virtual MeshBooleanResult unite(const PrintMesh& source, const PrintMesh& additive) = 0;
    // Difference source minus passage.
    virtual MeshBooleanResult subtract(const PrintMesh& source, const PrintMesh& passage) = 0;
    // Version text of the backend that computes the Booleans.
    virtual QString versionIdentity() const = 0;
    // Intersection of two solids, the volume both enclose; source is the first operand.
    virtual MeshBooleanResult intersect(const PrintMesh& source, const PrintMesh& clip) = 0;
    // The Boolean `request` names, of source (the first operand) and operand.
    virtual MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request) = 0;
};

class McutMeshBooleanService final : public MeshBooleanService {
  public:
    McutMeshBooleanService() = default;
    explicit McutMeshBooleanService(McutServiceConfiguration configuration) : configuration_(std::move(configuration))
    {
    }
    McutMeshBooleanService(QString workerProgram, std::int32_t deadlineMs, std::uint64_t memoryLimitBytes,
                           bool isolated)
        : configuration_{std::move(workerProgram), deadlineMs, memoryLimitBytes, isolated, {}, {}, false}
    {
    }
    ~McutMeshBooleanService() override = default;

    // The one entry: every Boolean of this service runs here, in a worker when the
    // configuration is isolated, else in this process (the configuration's acceptShells
    // plays no part: the request says it).
    MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request) override;
    // The same with the operand analyses the caller already holds (operand_analyses.h):
    // those are not made again in this process, and the verdicts and reports are the same.
    MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request,
                          const OperandAnalyses& known);
    // Shorthands: run with the operation and the configuration's acceptShells.
    MeshBooleanResult unite(const PrintMesh& source, const PrintMesh& additive) override;
    MeshBooleanResult subtract(const PrintMesh& source, const PrintMesh& passage) override;
    MeshBooleanResult intersect(const PrintMesh& source, const PrintMesh& clip) override;
    QString versionIdentity() const override;

    const McutServiceConfiguration& configuration() const { return configuration_; }
    // The request of a shorthand call: `operation`, with the configuration's acceptShells.
    BooleanRequest requestFor(BooleanOperationKind operation) const
    {
        return BooleanRequest{operation, configuration_.acceptShells};
    }

    // Booleans of many operands, each one call and one result (boolean_sequence.h): the
    // steps of a balanced plan (boolean_plan.h), each a Boolean of two made as unite,
    // subtract or intersect make theirs, so isolated and judged alike; a step's result
    // analysis is handed on as the next step's operand analysis. `observer` (may be
    // empty) is told as each step begins; `trace` (may be null) receives the plan, the
    // refusing step and each operand's analysis. Two operands are exactly one plain call.
    // Union of all operands.
    MeshBooleanResult uniteAll(std::span<const PrintMesh> operands, const BooleanSequenceObserver& observer = {},
                               BooleanSequenceTrace* trace = nullptr);
    // The source minus every passage.
    MeshBooleanResult subtractAll(const PrintMesh& source, std::span<const PrintMesh> passages,
                                  const BooleanSequenceObserver& observer = {}, BooleanSequenceTrace* trace = nullptr);
    // Intersection of all operands.
    MeshBooleanResult intersectAll(std::span<const PrintMesh> operands, const BooleanSequenceObserver& observer = {},
                                   BooleanSequenceTrace* trace = nullptr);

    // "1.2.0-047d75f-portability1", the backend build the service was made for.
    static const char* version();
    // Whether the backend can make a context in this process; leaves none behind.
    static bool available();

    // Runs a union (or, with `subtract`, source minus operand) of single-shell solids in a
    // fresh, deadline-bounded worker process whatever `isolated` says, and judges the mesh
    // it returns once more (worker_supervision.h). Removes its workspace and leaves no
    // worker on every path.
    MeshBooleanResult runWorker(const PrintMesh& source, const PrintMesh& operand, bool subtract) const;

    // A union or a difference of single-shell solids in the calling process (the validated
    // pipeline, boolean_pipeline.h), whatever the configuration says; `observer` (may be
    // empty) is told of each step. The two operands are analysed on two threads at once,
    // each analysis on one thread, so the results are those of one after the other.
    static MeshBooleanResult uniteInWorker(const PrintMesh& source, const PrintMesh& additive,
                                           const BooleanStepObserver& observer = {});
    static MeshBooleanResult subtractInWorker(const PrintMesh& source, const PrintMesh& passage,
                                              const BooleanStepObserver& observer = {});

  private:
    MeshBooleanResult runAll(BooleanOperationKind operation, const std::vector<const PrintMesh*>& operands,
                             const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace);

    McutServiceConfiguration configuration_;
};

} // namespace ZedirOruveved
