#pragma once
// No output of a command ever replaces one of its inputs. Files are compared by identity,
// not by spelling: two paths name the same file when both exist and have the same device
// and inode (a hard link, a symbolic link, "./a.off" and "a.off"), or, when neither
// exists, when their canonical paths are equal. Checked before any work, so a refused run
// has read, computed and written nothing.

#include <QString>
#include <QStringList>

#include <vector>

namespace ZedirOruveved {

// Whether `a` and `b` name the same file, by the rule above.
// - Never throws; a path whose status cannot be read counts as missing.
bool sameFile(const QString& a, const QString& b);

// A file the command is asked to write, with the option that names it ("-o", "--mark").
struct PlannedOutput {
    QString option;
    QString path;
    bool split = false; // --split: `path` names the pieces, not a file that is written
};

// The one line that refuses the run when an output is one of the inputs, naming both
// ("mesh-boolean: -o 'a.off' is the input 'a.off'; ..."), or an empty text.
// - With `split`, every piece file that exists now is compared (a split removes the
//   pieces an earlier one left beyond its own, see piece_paths.h), and an input spelled as
//   a piece that does not exist yet by its canonical path.
QString inputOverwriteLine(const QStringList& inputs, const std::vector<PlannedOutput>& outputs);

} // namespace ZedirOruveved
