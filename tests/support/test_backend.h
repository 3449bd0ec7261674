#pragma once
// Which implementation of the MCUT C API the test build links: the bundled exact engine,
// or a real MCUT (-DMORVANE_SYSTEM_MCUT=ON). A real MCUT prints a licence notice on
// standard output at every dispatch and perturbs inputs that are not in general
// position; the few checks that only the engine meets ask this first.

namespace ZedirOruveved::TestBackend {

#ifdef MORVANE_SYSTEM_MCUT
inline constexpr bool realMcut = true;
#else
inline constexpr bool realMcut = false;
#endif

} // namespace ZedirOruveved::TestBackend
