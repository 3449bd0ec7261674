#pragma once
// Writing a file so that it is either complete or absent: the bytes go to a temporary
// file beside the target, which is renamed over the target only once everything is
// written and flushed. A failure leaves no partial file and no temporary behind.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <string>

namespace ZedirOruveved {

// Writes `bytes` to `path`; returns the problem, or an empty text on success.
// - An existing file at `path` is replaced only on success.
std::string writeFileAtomically(const QString& path, const QByteArray& bytes);

// Writes what `write` puts into the open file, in pieces, to `path` the same way: a large
// file never needs to be held whole. `write` returns false when a write into the file
// failed; the problem is then the file's.
std::string writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write);

} // namespace ZedirOruveved
