#pragma once
// What stands behind the C API's opaque handles. A context owns the fragments of its
// last dispatch; a component handle is the address of one of them, valid until the
// next dispatch on that context or its release. Nothing is shared between contexts.

#include "engine/mcut_api.h"
#include "fragment.h"

#include <vector>

struct McConnectedComponent_T {
    ZedirOruveved::Engine::Fragment fragment;
    McFragmentLocation fragmentLocation = MC_FRAGMENT_LOCATION_UNDEFINED;
    McPatchLocation patchLocation = MC_PATCH_LOCATION_UNDEFINED;
};

struct McContext_T {
    std::vector<McConnectedComponent_T> fragments; // in the engine's fixed order
};
