#pragma once
// The names of the enumerators the reports show, spelled exactly as in the code, so a
// tool reading a JSON report can map them back ("NonManifoldEdge", "SourceInvalid").

#include "exchange/mesh_boolean_result.h"
#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"

namespace ZedirOruveved {

// Each gives "Unknown" for a value outside its enumeration.
const char* meshIssueKindName(MeshIssueKind kind);
const char* meshBooleanErrorName(MeshBooleanError error);
const char* meshValidationCodeName(MeshValidationCode code);

} // namespace ZedirOruveved
