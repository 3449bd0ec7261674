#include "bounded_geometry_worker.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ADDRESS_SANITIZER 1
#endif
#endif

namespace ZedirOruveved::BoundedGeometryWorker {
namespace {

// Lowers both the soft and the hard limit to `cap`, so the process cannot raise it again.
// A limit that is already stricter stays as it is.
bool capResource(int resource, rlim_t cap)
{
    rlimit current{};
    if (getrlimit(resource, &current) != 0)
        return false;
    const rlim_t hard = current.rlim_max == RLIM_INFINITY || current.rlim_max > cap ? cap : current.rlim_max;
    const rlimit wanted{hard, hard};
    return setrlimit(resource, &wanted) == 0;
}

} // namespace

bool memoryCapSupported()
{
#if defined(MORVANE_ADDRESS_SANITIZER)
    return false;
#else
    return true;
#endif
}

bool constrainChild(std::uint64_t memoryBytes)
{
    if (memoryCapSupported() && !capResource(RLIMIT_AS, static_cast<rlim_t>(memoryBytes)))
        return false;
    if (!capResource(RLIMIT_CORE, 0))
        return false;
    // The death signal is armed only for a living parent: one that died before prctl
    // has already re-parented us and would never send it, so the run is refused.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    return getppid() == parent;
}

} // namespace ZedirOruveved::BoundedGeometryWorker
