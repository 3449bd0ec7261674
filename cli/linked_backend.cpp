#include "linked_backend.h"

namespace ZedirOruveved {

QString linkedBackendDescription()
{
#ifdef MORVANE_SYSTEM_MCUT
    // Both come from the build's configuration (cli/CMakeLists.txt).
    return QStringLiteral("linked backend: system MCUT %1 (%2)")
        .arg(QStringLiteral(MORVANE_SYSTEM_MCUT_VERSION), QStringLiteral(MORVANE_SYSTEM_MCUT_LIBRARY));
#else
    return QStringLiteral("linked backend: bundled exact engine");
#endif
}

} // namespace ZedirOruveved
