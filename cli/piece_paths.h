#pragma once
// The file names --split writes: OUT with -1, -2, ... put before its extension
// ("out.stl" gives "out-1.stl", "out-2.stl"); a name without an extension gets the number
// at its end.

#include <QString>

namespace ZedirOruveved {

// The path of piece `number` (from 1) of the output `path`.
QString piecePath(const QString& path, int number);

} // namespace ZedirOruveved
