#pragma once
// The file names --split writes: OUT with -1, -2, ... put before its extension
// ("out.stl" gives "out-1.stl", "out-2.stl"); a name without an extension gets the number
// at its end. The numbered files of one name are one set: a split writes pieces 1 to K and
// removes the pieces K+1, K+2, ... that an earlier split of the same name left, up to the
// first number that is missing.

#include <QString>

#include <optional>
#include <vector>

namespace ZedirOruveved {

// `path` with `suffix` put before the extension of its file name, or at its end when the
// name has none ("out.stl" and "-upper" give "out-upper.stl").
QString suffixedPath(const QString& path, const QString& suffix);

// The path of piece `number` (from 1) of the output `path`.
QString piecePath(const QString& path, int number);

// The number of the piece of `path` that the file name of `candidate` has ("out-3.stl"
// for "out.stl" gives 3), or nothing; folders are not compared.
std::optional<int> pieceNumber(const QString& candidate, const QString& path);

// The piece files of `path` that exist now, any number, in the order of their numbers.
// - Lists the folder of `path`; a missing folder has none.
std::vector<QString> existingPiecePaths(const QString& path);

// Removes the pieces `firstStale`, firstStale + 1, ... of `path` while they exist as
// files, and returns their paths: what an earlier split of more pieces left.
// - Stops at the first number without a file; never removes a folder.
std::vector<QString> removeStalePieces(const QString& path, int firstStale);

} // namespace ZedirOruveved
