/*
 * Checks the resolved folder of an output path for existence, being a directory and writability,
 * then checks the path itself. It returns the first problem found as text, or an empty text.
 */
#include "output_path_check.h"

#include <QFileInfo>

namespace ZedirOruveved {

std::string outputPathProblem(const QString& path)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return "the folder " + folder.filePath().toStdString() + " does not exist";
    if (!folder.isDir())
        return folder.filePath().toStdString() + " is not a folder";
    if (!folder.isWritable())
        return "the folder " + folder.filePath().toStdString() + " is not writable";
    if (target.isDir())
        return "is a folder";
    return {};
}

} // namespace ZedirOruveved
