#pragma once
// Which implementation of the MCUT C API this build links: the bundled exact engine, or
// an installed MCUT (-DMORVANE_SYSTEM_MCUT=ON) together with the library file and the
// version it was built against. The service's versionIdentity() names the backend build
// the service was made for and is the same in both; this tells them apart.

#include <QString>

namespace ZedirOruveved {

// One line without a line feed, such as "linked backend: bundled exact engine".
QString linkedBackendDescription();

} // namespace ZedirOruveved
