#pragma once
// The three Booleans the service offers, and whether a call accepts solids of several
// shells. The numbers of BooleanOperationKind are fixed: they travel as the operation
// code of the exchange file's format 2.
// Notation: the first operand is the source A, the second B (the additive of a union,
// the passage of a difference, the clip of an intersection).

#include <cstdint>

namespace ZedirOruveved {

enum class BooleanOperationKind : std::uint8_t {
    Union = 0,        // A + B
    Difference = 1,   // A - B
    Intersection = 2, // A * B, the volume the two share
};

// What a caller asks of one Boolean: the operation as a value, with the call's options.
// The service's one entry takes it, the worker receives it in "input.bin", and the
// pipeline runs it; a new operation is a new BooleanOperationKind, a new option a field.
struct BooleanRequest {
    BooleanOperationKind operation = BooleanOperationKind::Union;
    // Operands and result may be solids of several shells, judged by the multi-shell rule
    // (shells/multi_shell_validation.h) instead of the single-shell rules.
    bool acceptShells = false;
};

// True for the calls the single-shell service has always made: a union or a difference
// of single-shell solids. Only they travel in the exchange file's format 1.
constexpr bool isPlainRequest(const BooleanRequest& request)
{
    return !request.acceptShells && request.operation != BooleanOperationKind::Intersection;
}

// The operation's word in messages and reports, which is also the command that runs it:
// "union", "difference" or "intersection".
constexpr const char* booleanOperationName(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return "difference";
    case BooleanOperationKind::Intersection:
        return "intersection";
    }
    return "union";
}

// The request of the single-shell union (false) or difference (true), as format 1 carries it.
constexpr BooleanRequest plainRequest(bool subtract)
{
    return BooleanRequest{subtract ? BooleanOperationKind::Difference : BooleanOperationKind::Union, false};
}

} // namespace ZedirOruveved
