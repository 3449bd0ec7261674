/*
 * Loads a separate MCUT build with dlopen from the path named by libraryVariable and looks up five
 * C entry points. The outcome, a table or a reason, is kept in a function-local static, so this
 * work happens once per program. entryPoints hands out that table or null. runSilently takes the
 * table and runs one Boolean while a scope guard points standard output at /dev/null.
 */
#include "real_mcut_library.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace ZedirOruveved::RealMcut {
namespace {

// Either a full table with whyNot empty, or an all-null table with whyNot giving the reason.
struct Loaded {
    BenchmarkDispatch::EntryPoints entryPoints;
    std::string whyNot;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function, std::string& whyNot)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr)
        whyNot = std::string("the MCUT library has no ") + name;
    return function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    const char* path = std::getenv(libraryVariable);
    if (path == nullptr || *path == '\0') {
        loaded.whyNot = std::string(libraryVariable) + " is not set (scripts/build-mcut.sh builds the library)";
        return loaded;
    }
    // Kept loaded for the rest of the program.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        loaded.whyNot = std::string("cannot load ") + path + ": " + (error != nullptr ? error : "unknown error");
        return loaded;
    }
    BenchmarkDispatch::EntryPoints& api = loaded.entryPoints;
    // The || chain stops at the first missing name, so whyNot names that one; any miss clears the
    // whole table, which entryPoints detects through the null dispatch.
    if (!resolve(library, "mcCreateContext", api.createContext, loaded.whyNot) ||
        !resolve(library, "mcDispatch", api.dispatch, loaded.whyNot) ||
        !resolve(library, "mcGetConnectedComponents", api.connectedComponents, loaded.whyNot) ||
        !resolve(library, "mcGetConnectedComponentData", api.connectedComponentData, loaded.whyNot) ||
        !resolve(library, "mcReleaseContext", api.releaseContext, loaded.whyNot))
        loaded.entryPoints = {};
    return loaded;
}

// Points standard output at /dev/null while alive; whatever was written before is
// flushed first, and whatever was written during is flushed into /dev/null.
class SilencedStandardOutput {
  public:
    // Flushes before redirecting, so earlier buffered output still reaches the real standard
    // output; if dup or open fails, standard output is left where it was.
    SilencedStandardOutput()
    {
        flushAll();
        saved_ = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && sink >= 0)
            dup2(sink, STDOUT_FILENO);
        if (sink >= 0)
            close(sink);
    }
    SilencedStandardOutput(const SilencedStandardOutput&) = delete;
    SilencedStandardOutput& operator=(const SilencedStandardOutput&) = delete;
    ~SilencedStandardOutput()
    {
        flushAll();
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

  private:
    static void flushAll()
    {
        std::cout.flush();
        std::fflush(stdout);
    }
    // Stays -1 when dup failed, and then the destructor restores nothing.
    int saved_ = -1;
};

} // namespace

const BenchmarkDispatch::EntryPoints* entryPoints(std::string& whyNot)
{
    // Initialised once, thread-safely; a failure is cached too, so setting the variable later in
    // the run changes nothing.
    static const Loaded loaded = load();
    whyNot = loaded.whyNot;
    return loaded.entryPoints.dispatch != nullptr ? &loaded.entryPoints : nullptr;
}

BenchmarkDispatch::DispatchOutput runSilently(const BenchmarkDispatch::EntryPoints& api,
                                              const BenchmarkDispatch::FlatMesh& a,
                                              const BenchmarkDispatch::FlatMesh& b, McFlags flags)
{
    const SilencedStandardOutput silenced;
    return BenchmarkDispatch::runBoolean(api, a, b, flags);
}

} // namespace ZedirOruveved::RealMcut
