#pragma once
// A private scratch directory for the fuzz targets whose readers take file paths; one per
// process, removed when the process ends normally.

#include <QByteArray>
#include <QString>

namespace ZedirOruveved::FuzzWorkspace {

// Writes `size` bytes to the file `name` in the scratch directory and returns its path.
QString put(const char* name, const unsigned char* data, std::size_t size);
// The whole contents of a file, or an empty array when it cannot be read.
QByteArray contents(const QString& path);
// The path of `name` in the scratch directory.
QString path(const char* name);

} // namespace ZedirOruveved::FuzzWorkspace
