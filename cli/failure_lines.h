#pragma once
// The one-line complaints on standard error when a file cannot be read or written; each
// names the file and the problem.

#include "mesh_files/mesh_file_reading.h"

#include <QString>

namespace ZedirOruveved {

// "mesh-boolean: cannot read 'PATH': PROBLEM\n" for a refused reading.
QString readFailureLine(const QString& path, const MeshFileReading& reading);
// "mesh-boolean: cannot write 'PATH': PROBLEM\n".
QString writeFailureLine(const QString& path, const std::string& problem);

} // namespace ZedirOruveved
