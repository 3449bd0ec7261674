#pragma once
// Analyses of a Boolean's operands that its caller already holds, handed to the service
// so that no process analyses the same mesh twice: the command line's early judging of
// isolated operands, or a Boolean of many whose step takes an earlier step's result.
// A handed analysis stands for the service's own: it is judged and reported exactly as
// the one the service would have made.

#include "geometry/mesh_analysis.h"

namespace ZedirOruveved {

// Not owned; each, where given, must outlive the call and be analyzeSource's answer for
// that very mesh with MeshAnalysisOptions{} (the options of every Boolean). One not
// given (null) is analysed by the service as before.
struct OperandAnalyses {
    const MeshAnalysisResult* source = nullptr;
    const MeshAnalysisResult* operand = nullptr;
};

} // namespace ZedirOruveved
