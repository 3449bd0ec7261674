/*
 * Decodes MCUT dispatch flags into a DispatchRequest, and gives the fragment and patch locations
 * that a preset's fragments report. readDispatchFlags first rejects any unknown bit. It then
 * requires the precision bits and the filter bits each to match exactly one accepted pattern.
 */
#include "dispatch_flags.h"

namespace ZedirOruveved::Engine {

namespace {

constexpr McFlags precisionBits = MC_DISPATCH_VERTEX_ARRAY_FLOAT | MC_DISPATCH_VERTEX_ARRAY_DOUBLE;
constexpr McFlags filterBits = MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW |
                               MC_DISPATCH_FILTER_FRAGMENT_LOCATION_UNDEFINED |
                               MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE |
                               MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_NONE;
// MC_DISPATCH_ENFORCE_GENERAL_POSITION is in this mask only so that it passes the unknown-bit
// test; nothing below reads it.
constexpr McFlags knownBits = precisionBits | filterBits | MC_DISPATCH_ENFORCE_GENERAL_POSITION;

constexpr McFlags unionFilter =
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE;
constexpr McFlags differenceFilter =
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
constexpr McFlags intersectionFilter =
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;

} // namespace

std::optional<DispatchRequest> readDispatchFlags(McFlags flags)
{
    if ((flags & ~knownBits) != 0)
        return std::nullopt;
    DispatchRequest request;
    // Setting both FLOAT and DOUBLE, or neither, matches no case and gives nothing.
    switch (flags & precisionBits) {
    case MC_DISPATCH_VERTEX_ARRAY_DOUBLE:
        request.floatVertices = false;
        break;
    case MC_DISPATCH_VERTEX_ARRAY_FLOAT:
        request.floatVertices = true;
        break;
    default:
        return std::nullopt;
    }
    // The filter bits are compared as a whole: ABOVE|SEALING_OUTSIDE is a union, but adding
    // SEALING_NONE to it matches no preset.
    switch (flags & filterBits) {
    case unionFilter:
        request.preset = BooleanPreset::Union;
        break;
    case differenceFilter:
        request.preset = BooleanPreset::Difference;
        break;
    case intersectionFilter:
        request.preset = BooleanPreset::Intersection;
        break;
    default:
        return std::nullopt;
    }
    return request;
}

McFragmentLocation fragmentLocation(BooleanPreset preset)
{
    // Only an intersection keeps the fragments below the cut mesh; a union and a difference keep
    // those above it.
    return preset == BooleanPreset::Intersection ? MC_FRAGMENT_LOCATION_BELOW : MC_FRAGMENT_LOCATION_ABOVE;
}

McPatchLocation patchLocation(BooleanPreset preset)
{
    // Only a union seals from outside; a difference and an intersection seal from inside.
    return preset == BooleanPreset::Union ? MC_PATCH_LOCATION_OUTSIDE : MC_PATCH_LOCATION_INSIDE;
}

} // namespace ZedirOruveved::Engine
