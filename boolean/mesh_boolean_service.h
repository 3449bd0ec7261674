#pragma once
// The Boolean service: callers ask for a union or a difference through
// MeshBooleanService and always get one MeshBooleanResult back; a failed Boolean is a
// result with an error and a message, never an exception. McutMeshBooleanService
// computes it with the MCUT backend, in the calling process (the validated pipeline) or,
// when isolated, in a supervised worker process.

#include "boolean_operation.h"
#include "boolean_sequence.h"
#include "boolean_steps.h"
#include "mesh_boolean_result.h"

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
};

// The bounds of a worker's deadline in milliseconds; the supervision clamps to them.
constexpr std::int32_t shortestDeadlineMs = 1;
constexpr std::int32_t longestDeadlineMs = 30000;

// The values a McutMeshBooleanService is made with; no operation changes them.
struct McutServiceConfiguration {
    QString workerProgram;                       // empty: the worker beside the application
    std::int32_t deadlineMs = longestDeadlineMs; // clamped to the two bounds above by the supervision
    std::uint64_t memoryLimitBytes = 536870912;  // read by no operation: the worker caps itself
    bool isolated = false;                       // true: each Boolean runs in a worker process
    BooleanStepObserver stepObserver;            // told as each step begins; may be empty
    // Isolated runs only: asked on the calling thread before the worker starts and every
    // cancellationPollMs while it runs; when it answers true the worker is killed, the
    // workspace removed and the run fails with workerCancelledMessage. Empty: never asked.
    // A caller that cancels on a signal sets an async-signal-safe flag in its handler
    // and reads it here.
    std::function<bool()> cancelled;
    // true: operands and results may be solids of several shells (hollowed models, parts
    // cut apart, parts that do not touch), judged by the multi-shell rule.
    bool acceptShells = false;
};

// How often a running worker's supervision asks `cancelled`, in milliseconds.
inline constexpr int cancellationPollMs = 50;
// The message of an isolated run that `cancelled` stopped (error BackendFailed).
inline constexpr const char* workerCancelledMessage = "MCUT worker cancelled; terminated without a result.";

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

    MeshBooleanResult unite(const PrintMesh& source, const PrintMesh& additive) override;
    MeshBooleanResult subtract(const PrintMesh& source, const PrintMesh& passage) override;
    QString versionIdentity() const override;
    MeshBooleanResult intersect(const PrintMesh& source, const PrintMesh& clip) override;

    const McutServiceConfiguration& configuration() const { return configuration_; }

    // Booleans of many operands, each one call and one result (boolean_sequence.h): the
    // steps of a balanced plan (boolean_plan.h), each a Boolean of two made as unite,
    // subtract or intersect make theirs, so isolated and judged alike. `observer` (may be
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

    // Runs one Boolean in a fresh, deadline-bounded worker process and judges the mesh
    // it returns once more (worker_supervision.h). Removes its workspace and leaves no
    // worker on every path.
    // - The workspace is a folder "morvane-boolean-PID-XXXXXX" in the temporary folder,
    //   PID the calling process's: one whose process is gone (killed with SIGKILL, which
    //   no cleanup survives) is stale and may be removed.
    MeshBooleanResult runWorker(const PrintMesh& source, const PrintMesh& operand, bool subtract) const;
    // The same for any request: a plain union or difference travels in the exchange
    // file's format 1, anything else in format 2, and with acceptShells the parent judges
    // the returned mesh by the multi-shell rule.
    MeshBooleanResult runWorker(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request) const;

    // The validated pipeline in the calling process (boolean_pipeline.h). They read none
    // of the configuration, hence static; `observer` (may be empty) is told of each step.
    // The two operands are analysed, and checked by the backend, on two threads at once
    // (the second a short-lived helper); each analysis runs on one thread, so the results
    // are those of one after the other.
    static MeshBooleanResult uniteInWorker(const PrintMesh& source, const PrintMesh& additive,
                                           const BooleanStepObserver& observer = {});
    static MeshBooleanResult subtractInWorker(const PrintMesh& source, const PrintMesh& passage,
                                              const BooleanStepObserver& observer = {});
    static MeshBooleanResult intersectInWorker(const PrintMesh& source, const PrintMesh& clip,
                                               const BooleanStepObserver& observer = {});
    // Any request in the calling process; with acceptShells every operand and the result
    // are judged by the multi-shell rule.
    static MeshBooleanResult runInWorker(const PrintMesh& source, const PrintMesh& operand,
                                         const BooleanRequest& request, const BooleanStepObserver& observer = {});

  private:
    MeshBooleanResult runAll(BooleanOperationKind operation, const std::vector<const PrintMesh*>& operands,
                             const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace);
    // The extended calls (intersection, or any call with acceptShells): the request made
    // from the configuration, in the worker or in this process.
    MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, BooleanOperationKind operation) const;

    McutServiceConfiguration configuration_;
};

} // namespace ZedirOruveved
