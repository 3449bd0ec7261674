#pragma once
// What to try after a refused Boolean, for the text report. The case is told by the
// error code and by the library's named messages (boolean/boolean_messages.h), compared
// whole, never by searching the message for words; the operands' bounds and volumes
// tell apart the ways a result can fail.

#include "command_reports.h"

#include "boolean/boolean_messages.h"
#include "exchange/mesh_boolean_result.h"

#include <QString>

#include <optional>

namespace ZedirOruveved {

// Which mesh a refusal names, as its message (a Boolean of many: its step's message)
// tells: the one place outside the library that reads a message for it.
BooleanMessages::RejectedMesh refusedMesh(const MeshBooleanResult& result);

// One line of advice, or an empty text where nothing is known to help.
// - Reads the report's operand analyses as shown (sourceAnalysisShown, operandAnalysisShown).
QString refusalHint(const BooleanReport& report);

// The advice to use --shells, for a mesh or result refused for holding several shells.
QString shellsHint();

// Whether a repair has a step for what the rules refused: not for what it cannot know
// (coordinates, indices), what the analysis could not finish, or shells apart or touching.
bool repairHelps(MeshValidationCode code);

// The plain words for a refused Boolean that leaves nothing ("nothing is left: the passage
// covers the whole source"): an empty intersection, a result refused as empty, or a
// difference of accepted operands of which the backend made no fragment; nothing for any
// other outcome.
std::optional<QString> nothingLeft(const BooleanReport& report);

} // namespace ZedirOruveved
