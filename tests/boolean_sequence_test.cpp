// Booleans of many operands: how they are planned (balanced, neighbours first, passages
// united where they touch) and what they give, against the same Booleans chained by hand,
// in this process and with every step in the real worker.
#include "boolean/boolean_plan.h"
#include "boolean/boolean_sequence.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

McutMeshBooleanService service(bool isolated = false, bool acceptShells = false)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = ProcessSandbox::workerProgram();
    configuration.isolated = isolated;
    configuration.acceptShells = acceptShells;
    return McutMeshBooleanService(configuration);
}

std::vector<MeshBounds> boxesOf(const std::vector<PrintMesh>& meshes)
{
    std::vector<MeshBounds> boxes;
    for (const PrintMesh& mesh : meshes)
        boxes.push_back(finiteBounds(mesh));
    return boxes;
}

// Levels of the plan's tree: 1 for a plan of one step.
std::size_t depthOf(const BooleanPlan& plan, std::size_t slot)
{
    if (slot < plan.operands)
        return 0;
    const BooleanPlanStep& step = plan.steps[slot - plan.operands];
    return 1 + std::max(depthOf(plan, step.first), depthOf(plan, step.second));
}

// Every slot but the last is used once, only after it was made.
void expectWellFormed(const BooleanPlan& plan)
{
    ASSERT_EQ(plan.steps.size() + 1, plan.operands);
    std::vector<int> uses(plan.operands + plan.steps.size(), 0);
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        for (const std::size_t slot : {plan.steps[k].first, plan.steps[k].second}) {
            EXPECT_LT(slot, plan.operands + k) << "step " << k;
            ++uses[slot];
        }
    }
    for (std::size_t slot = 0; slot + 1 < uses.size(); ++slot)
        EXPECT_EQ(uses[slot], 1) << "slot " << slot;
    EXPECT_EQ(uses.back(), 0);
}

// Five unit cubes in a row along x, nudged in y and z so that no two faces are coplanar.
// Together, neighbours overlap by 0.5, 0.1, 0.5 and 0.1 in x (the pairs 1-2 and 3-4 are the
// nearest), and the union is one shell of volume 5 - 1.2·0.99·0.98. Apart, they are 1.5 apart.
std::vector<PrintMesh> cubesInARow(bool apart = false)
{
    const double together[] = {0.0, 0.5, 1.4, 1.9, 2.8};
    std::vector<PrintMesh> cubes;
    for (int k = 0; k < 5; ++k)
        cubes.push_back(translated(unitCube(), {apart ? 1.5 * k : together[k], 0.01 * k, 0.02 * k}));
    return cubes;
}

bool boxesTouch(const MeshBounds& a, const MeshBounds& b)
{
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

std::vector<PrintMesh> spheresOnAGrid(int side, int level)
{
    std::vector<PrintMesh> spheres;
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y)
            spheres.push_back(icosphere(level, 0.8, {1.0 * x + 0.013 * y, 1.0 * y + 0.007 * x, 0.011 * (x + y)}));
    }
    return spheres;
}

} // namespace

TEST(BooleanPlan, UnionsAreBalancedAndPairNeighboursFirst)
{
    const std::vector<PrintMesh> spheres = spheresOnAGrid(8, 0);
    const BooleanPlan plan = planBoolean(BooleanOperationKind::Union, boxesOf(spheres), false);
    expectWellFormed(plan);
    // 64 operands: a chain would be 63 levels deep; each round pairs up almost everything.
    EXPECT_LE(depthOf(plan, plan.operands + plan.steps.size() - 1), 8u);
    // The first round pairs nearly every sphere with a neighbour.
    std::size_t firstRound = 0;
    for (; firstRound < plan.steps.size(); ++firstRound) {
        const BooleanPlanStep& step = plan.steps[firstRound];
        if (step.first >= plan.operands || step.second >= plan.operands)
            break;
        EXPECT_TRUE(boxesTouch(finiteBounds(spheres[step.first]), finiteBounds(spheres[step.second])));
    }
    EXPECT_GE(firstRound, 30u);

    // A row pairs only boxes that touch, so no step unites two solids apart.
    const std::vector<PrintMesh> row = cubesInARow();
    const BooleanPlan rowPlan = planBoolean(BooleanOperationKind::Union, boxesOf(row), false);
    expectWellFormed(rowPlan);
    for (const BooleanPlanStep& step : rowPlan.steps) {
        const std::vector<std::size_t> a = operandsOfSlot(rowPlan, step.first);
        const std::vector<std::size_t> b = operandsOfSlot(rowPlan, step.second);
        const bool neighbours = std::any_of(a.begin(), a.end(), [&](std::size_t i) {
            return std::any_of(b.begin(), b.end(), [&](std::size_t j) { return i + 1 == j || j + 1 == i; });
        });
        EXPECT_TRUE(neighbours);
    }
}

TEST(BooleanPlan, DifferencesUniteTouchingPassagesFirst)
{
    const PrintMesh block = box({0, 0, 0}, {10, 10, 2});
    // Two crossing bars and two separate holes.
    const std::vector<PrintMesh> operands = {block, box({1, 4, -1}, {9, 5, 3}), box({4, 1, -1}, {5, 9, 3}),
                                             cylinder(16, 0.5, -1, 3, {2, 8, 0}), cylinder(16, 0.5, -1, 3, {8, 8, 0})};
    const BooleanPlan plan = planBoolean(BooleanOperationKind::Difference, boxesOf(operands), false);
    expectWellFormed(plan);
    ASSERT_EQ(plan.steps.size(), 4u);
    EXPECT_EQ(plan.steps[0].operation, BooleanOperationKind::Union); // the crossing bars
    EXPECT_EQ(operandsOfSlot(plan, plan.operands), (std::vector<std::size_t>{1, 2}));
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_EQ(plan.steps[k].operation, BooleanOperationKind::Difference);
    EXPECT_EQ(plan.steps[1].first, 0u); // the source goes first, then through one step per group

    // With several shells accepted every passage is united first: one cut.
    const BooleanPlan shells = planBoolean(BooleanOperationKind::Difference, boxesOf(operands), true);
    expectWellFormed(shells);
    EXPECT_EQ(shells.steps.back().operation, BooleanOperationKind::Difference);
    EXPECT_EQ(std::count_if(shells.steps.begin(), shells.steps.end(),
                            [](const BooleanPlanStep& s) { return s.operation == BooleanOperationKind::Difference; }),
              1);
}

TEST(BooleanSequence, FiveCubesInARowUniteIntoOneShell)
{
    McutMeshBooleanService plain = service();
    BooleanSequenceTrace trace;
    std::vector<std::size_t> stepsSeen;
    const MeshBooleanResult result = plain.uniteAll(
        cubesInARow(), [&](std::size_t step, std::size_t steps) { stepsSeen.push_back(step * 100 + steps); }, &trace);
    ASSERT_EQ(result.error, MeshBooleanError::None) << result.message;
    EXPECT_EQ(result.message, "MCUT Boolean union of 5 operands independently validated");
    EXPECT_EQ(result.resultAnalysis.components, 1u);
    EXPECT_NEAR(result.resultAnalysis.signedVolume, 5 - 1.2 * 0.99 * 0.98, 1e-9);
    EXPECT_EQ(stepsSeen, (std::vector<std::size_t>{104, 204, 304, 404}));
    EXPECT_EQ(trace.stepsBegun, 4u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(trace.operandAnalysed[k]) << k;
        EXPECT_NEAR(trace.operandAnalyses[k].signedVolume, 1.0, 1e-12) << k;
    }
}

TEST(BooleanSequence, FiveCubesApartAreRefusedUnlessSeveralShellsAreAccepted)
{
    const std::vector<PrintMesh> apart = cubesInARow(true);
    BooleanSequenceTrace trace;
    const MeshBooleanResult refused = service().uniteAll(apart, {}, &trace);
    EXPECT_EQ(refused.error, MeshBooleanError::ResultRejected);
    EXPECT_EQ(trace.stepsBegun, 1u);
    EXPECT_EQ(refused.message.rfind("Boolean step 1 of 4 (", 0), 0u) << refused.message;
    EXPECT_EQ(BooleanSequence::stepMessage(refused.message), "MCUT result: mesh must have exactly one component");

    const MeshBooleanResult accepted = service(false, true).uniteAll(apart);
    ASSERT_EQ(accepted.error, MeshBooleanError::None) << accepted.message;
    EXPECT_EQ(accepted.resultAnalysis.components, 5u);
    EXPECT_NEAR(accepted.resultAnalysis.signedVolume, 5.0, 1e-12);
}

TEST(BooleanSequence, OneCallDrillsFourHolesLikeFourChainedCalls)
{
    const PrintMesh block = box({0, 0, 0}, {10, 10, 2});
    std::vector<PrintMesh> holes;
    for (const Point centre : {Point{2.5, 2.5, 0}, Point{7.5, 2.5, 0}, Point{2.5, 7.5, 0}, Point{7.5, 7.5, 0}})
        holes.push_back(cylinder(24, 1.0, -1, 3, centre));

    McutMeshBooleanService plain = service();
    BooleanSequenceTrace trace;
    const MeshBooleanResult drilled = plain.subtractAll(block, holes, {}, &trace);
    ASSERT_EQ(drilled.error, MeshBooleanError::None) << drilled.message;
    EXPECT_EQ(drilled.message, "MCUT Boolean difference of 5 operands independently validated");
    EXPECT_EQ(trace.plan.steps.size(), 4u);

    PrintMesh chained = block;
    for (const PrintMesh& hole : holes) {
        MeshBooleanResult step = plain.subtract(chained, hole);
        ASSERT_EQ(step.error, MeshBooleanError::None) << step.message;
        chained = std::move(step.mesh);
    }
    const double chainedVolume = analyzeSource(chained, MeshAnalysisOptions{}).signedVolume;
    EXPECT_NEAR(drilled.resultAnalysis.signedVolume, chainedVolume, 1e-9);
    EXPECT_LT(drilled.resultAnalysis.signedVolume, 200.0 - 4 * 2 * 3.0); // four holes of radius about 1
}

TEST(BooleanSequence, IntersectionOfThreeSpheres)
{
    const std::vector<PrintMesh> spheres = {icosphere(2, 1.0, {0, 0, 0}), icosphere(2, 1.0, {0.9, 0.1, 0}),
                                            icosphere(2, 1.0, {0.4, 0.8, 0.1})};
    McutMeshBooleanService plain = service();
    const MeshBooleanResult common = plain.intersectAll(spheres);
    ASSERT_EQ(common.error, MeshBooleanError::None) << common.message;
    EXPECT_EQ(common.resultAnalysis.components, 1u);

    const MeshBooleanResult firstTwo = plain.intersect(spheres[0], spheres[1]);
    ASSERT_EQ(firstTwo.error, MeshBooleanError::None) << firstTwo.message;
    const MeshBooleanResult chained = plain.intersect(firstTwo.mesh, spheres[2]);
    ASSERT_EQ(chained.error, MeshBooleanError::None) << chained.message;
    EXPECT_NEAR(common.resultAnalysis.signedVolume, chained.resultAnalysis.signedVolume, 1e-9);
    EXPECT_GT(common.resultAnalysis.signedVolume, 0.05);
    EXPECT_LT(common.resultAnalysis.signedVolume, firstTwo.resultAnalysis.signedVolume - 0.05);
}

// The fifth cube is open: the plan reaches it at its third step, which names it.
TEST(BooleanSequence, ARefusalNamesItsStepAndOperand)
{
    std::vector<PrintMesh> row = cubesInARow();
    row[4] = translated(openBox(), {2.8, 0.04, 0.08});
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        BooleanSequenceTrace trace;
        const MeshBooleanResult refused = service(isolated).uniteAll(row, {}, &trace);
        EXPECT_EQ(refused.error, MeshBooleanError::OperandInvalid);
        EXPECT_EQ(trace.stepsBegun, 3u);
        EXPECT_EQ(refused.message, "Boolean step 3 of 4 (operands 3-4 with operand 5): Boolean additive: mesh is open");
        EXPECT_TRUE(refused.mesh.vertices.empty() || isolated);
    }
    // The source refused anywhere is the source.
    std::vector<PrintMesh> badSource = cubesInARow();
    badSource[0] = openBox();
    EXPECT_EQ(service().uniteAll(badSource).error, MeshBooleanError::SourceInvalid);
}

TEST(BooleanSequence, EveryStepCanRunInTheWorker)
{
    const std::vector<PrintMesh> row = cubesInARow();
    std::size_t steps = 0;
    const MeshBooleanResult isolated = service(true).uniteAll(row, [&](std::size_t, std::size_t) { ++steps; });
    ASSERT_EQ(isolated.error, MeshBooleanError::None) << isolated.message;
    EXPECT_EQ(steps, 4u);
    EXPECT_EQ(isolated.mesh, service().uniteAll(row).mesh);
}

TEST(BooleanSequence, TwoOperandsAreOnePlainCallAndTooFewOrTooManyAreRefused)
{
    McutMeshBooleanService plain = service();
    const std::vector<PrintMesh> two = {unitCube(), shiftedUnitCube()};
    const MeshBooleanResult many = plain.uniteAll(two);
    const MeshBooleanResult one = plain.unite(two[0], two[1]);
    EXPECT_EQ(many.message, one.message);
    EXPECT_EQ(many.mesh, one.mesh);
    const MeshBooleanResult refused = plain.subtractAll(unitCube(), std::vector<PrintMesh>{openBox()});
    EXPECT_EQ(refused.message, "Boolean passage: mesh is open");

    EXPECT_EQ(plain.uniteAll(std::vector<PrintMesh>{unitCube()}).message, tooFewBooleanOperandsMessage);
    const std::vector<PrintMesh> tooMany(maximumBooleanOperands + 1, tetrahedron());
    const MeshBooleanResult limit = plain.intersectAll(tooMany);
    EXPECT_EQ(limit.error, MeshBooleanError::ResourceLimit);
    EXPECT_EQ(limit.message, tooManyBooleanOperandsMessage);
}

// An analysis the caller already holds is taken as the operand's and not made again: in
// process it is the one judged (an open box's analysis refuses a closed cube), and in
// either mode a true analysis gives the very answer of a call that hands none.
TEST(OperandAnalyses, HandedAnalysesStandForTheServicesOwn)
{
    const PrintMesh source = unitCube();
    const PrintMesh operand = shiftedUnitCube();
    const MeshAnalysisResult sourceAnalysis = analyzeSource(source, MeshAnalysisOptions{});
    const MeshAnalysisResult operandAnalysis = analyzeSource(operand, MeshAnalysisOptions{});
    const BooleanRequest request{BooleanOperationKind::Union, false};
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        McutMeshBooleanService plain = service(isolated);
        const MeshBooleanResult own = plain.run(source, operand, request);
        for (const OperandAnalyses known :
             {OperandAnalyses{&sourceAnalysis, nullptr}, OperandAnalyses{nullptr, &operandAnalysis},
              OperandAnalyses{&sourceAnalysis, &operandAnalysis}}) {
            const MeshBooleanResult handed = plain.run(source, operand, request, known);
            ASSERT_EQ(handed.error, MeshBooleanError::None) << handed.message;
            EXPECT_EQ(handed.message, own.message);
            EXPECT_EQ(handed.mesh, own.mesh);
            EXPECT_EQ(handed.sourceAnalysis, sourceAnalysis);
            EXPECT_EQ(handed.operandAnalysis, operandAnalysis);
            EXPECT_EQ(handed.resultAnalysis, own.resultAnalysis);
        }
    }
    const MeshAnalysisResult open = analyzeSource(openBox(), MeshAnalysisOptions{});
    const MeshBooleanResult judged = service().run(source, operand, request, OperandAnalyses{&open, nullptr});
    EXPECT_EQ(judged.error, MeshBooleanError::SourceInvalid);
    EXPECT_EQ(judged.message, "Boolean source: mesh is open");
}

// A Boolean of many hands each step's result analysis to the step that takes the result:
// every analysis handed on is the analysis of the very mesh it comes with, and the steps
// that take only the caller's operands are handed none.
TEST(OperandAnalyses, EachStepHandsItsResultAnalysisOn)
{
    const std::vector<PrintMesh> row = cubesInARow();
    std::vector<const PrintMesh*> operands;
    for (const PrintMesh& cube : row)
        operands.push_back(&cube);
    McutMeshBooleanService plain = service();
    std::size_t handedOn = 0;
    std::size_t stepsWithout = 0;
    const PairBoolean pair = [&](const PrintMesh& first, const PrintMesh& second, BooleanOperationKind operation,
                                 const OperandAnalyses& known) {
        for (const auto& [mesh, analysis] : {std::pair{&first, known.source}, std::pair{&second, known.operand}}) {
            if (analysis == nullptr)
                continue;
            ++handedOn;
            EXPECT_EQ(*analysis, analyzeSource(*mesh, MeshAnalysisOptions{}));
        }
        stepsWithout += known.source == nullptr && known.operand == nullptr ? 1 : 0;
        return plain.run(first, second, plain.requestFor(operation), known);
    };
    const MeshBooleanResult chained =
        BooleanSequence::run(BooleanOperationKind::Union, operands, false, pair, {}, nullptr);
    ASSERT_EQ(chained.error, MeshBooleanError::None) << chained.message;
    EXPECT_EQ(handedOn, 3u); // four steps: two of the caller's operands, then three results taken
    EXPECT_EQ(stepsWithout, 2u);
    EXPECT_EQ(chained.mesh, plain.uniteAll(row).mesh);
}
