/*
 * Decides whether any planned output of a command names the same file as one of its inputs, and
 * words the refusal. Paths reach std::filesystem as the bytes QFile::encodeName gives. sameFile
 * compares existing files by identity and missing ones by canonical path. inputOverwriteLine
 * applies sameFile to each output, or to each piece of a split output, and returns the first clash
 * it finds.
 */
#include "input_protection.h"

#include "piece_paths.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace ZedirOruveved {
namespace {

std::filesystem::path filesystemPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool pathExists(const std::filesystem::path& path)
{
    // The error-code overload keeps a status failure from throwing, so such a path reads as
    // missing.
    std::error_code error;
    return std::filesystem::exists(path, error) && !error;
}

QString refusalLine(const QString& option, const QString& output, const QString& input)
{
    return QStringLiteral("mesh-boolean: %1 '%2' is the input '%3'; an input is never overwritten, so give the "
                          "output another name\n")
        .arg(option, output, input);
}

} // namespace

bool sameFile(const QString& a, const QString& b)
{
    const std::filesystem::path first = filesystemPath(a);
    const std::filesystem::path second = filesystemPath(b);
    const bool firstExists = pathExists(first);
    // One existing and one missing path can never be the same file, so the comparison stops here.
    if (firstExists != pathExists(second))
        return false;
    std::error_code error;
    if (firstExists) {
        const bool same = std::filesystem::equivalent(first, second, error);
        return same && !error;
    }
    // weakly_canonical resolves the part of the path that exists and appends the rest lexically,
    // so "./out/../a.off" and "a.off" compare equal even before either is written.
    const std::filesystem::path firstCanonical = std::filesystem::weakly_canonical(first, error);
    if (error)
        return false;
    const std::filesystem::path secondCanonical = std::filesystem::weakly_canonical(second, error);
    return !error && firstCanonical == secondCanonical;
}

QString inputOverwriteLine(const QStringList& inputs, const std::vector<PlannedOutput>& outputs)
{
    for (const PlannedOutput& output : outputs) {
        // An empty path is an output the command was not asked to write, so it cannot clash with
        // anything.
        if (output.path.isEmpty())
            continue;
        if (!output.split) {
            for (const QString& input : inputs) {
                if (sameFile(output.path, input))
                    return refusalLine(output.option, output.path, input);
            }
            continue;
        }
        const std::vector<QString> pieces = existingPiecePaths(output.path);
        for (const QString& input : inputs) {
            for (const QString& piece : pieces) {
                if (sameFile(piece, input))
                    return refusalLine(output.option + QStringLiteral(" piece"), piece, input);
            }
            // An input that does not exist yet, spelled as a piece: the canonical paths decide.
            if (const std::optional<int> number = pieceNumber(input, output.path)) {
                const QString piece = piecePath(output.path, *number);
                if (sameFile(piece, input))
                    return refusalLine(output.option + QStringLiteral(" piece"), piece, input);
            }
        }
    }
    // Empty text means no output clashes with any input, and the run may go on.
    return {};
}

} // namespace ZedirOruveved
