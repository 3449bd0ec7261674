#pragma once
// The dispatch flags the engine serves: one vertex precision and one of three Boolean
// presets, written as MCUT's fragment filters. A union keeps the source fragments above
// the cut mesh sealed from outside, a difference those above sealed from inside, an
// intersection those below sealed from inside. Anything else is not a Boolean.

#include "engine/mcut_api.h"

#include <optional>

namespace ZedirOruveved::Engine {

enum class BooleanPreset { Union, Difference, Intersection };

struct DispatchRequest {
    BooleanPreset preset = BooleanPreset::Union;
    bool floatVertices = false; // the vertex arrays hold floats instead of doubles
};

// Reads the dispatch flags.
// - Empty unless exactly one vertex precision and exactly one preset's filter bits are
//   set; MC_DISPATCH_ENFORCE_GENERAL_POSITION may be added (exact arithmetic needs no
//   perturbation), any other bit makes the flags unreadable.
std::optional<DispatchRequest> readDispatchFlags(McFlags flags);

// What the fragments of a preset answer to MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION
// and MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION.
McFragmentLocation fragmentLocation(BooleanPreset preset);
McPatchLocation patchLocation(BooleanPreset preset);

} // namespace ZedirOruveved::Engine
