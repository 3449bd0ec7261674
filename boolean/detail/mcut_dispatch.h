#pragma once
// The only code that talks to MCUT. dispatchBoolean hands over the source (MCUT's source
// mesh) and the operand (MCUT's cut mesh) as their arrays lie in memory, runs one
// dispatch with the caller's fragment filter, and has MCUT write every fragment it
// returns, in MCUT's order, straight into one assembled mesh.
// Each fragment's vertices form one contiguous run of the assembled mesh and its
// triangles refer only to that run. Nothing is trusted: every size is checked against
// the BooleanProfile limits before a buffer is sized from it, every coordinate must be
// finite and every index must lie inside its own fragment.
// Private to the Boolean pipeline.

#include "geometry/print_mesh.h"

#include <cstdint>
#include <string>

namespace ZedirOruveved::detail {

// Runs one MCUT Boolean and assembles every fragment it returns into one mesh.
// - Returns true and replaces *output wholly on success; *errorText is then untouched.
// - Returns false and assigns exactly one message to *errorText on failure; *output is
//   then untouched and nothing assembled so far survives.
// - Tests each size against the BooleanProfile limits before allocating for it.
// - Releases the MCUT context exactly once after a successful creation, also when an
//   allocation failure leaves the function as an exception; never after a failed one.
// - `operationName` names the operation in failure messages ("union").
bool dispatchBoolean(const PrintMesh& source, const PrintMesh& operand, std::uint32_t filterFlags,
                     const char* operationName, PrintMesh* output, std::string* errorText);

} // namespace ZedirOruveved::detail
