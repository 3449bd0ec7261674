#include "atomic_file_writing.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ZedirOruveved {

std::string writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    return writeFileAtomically(path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

std::string writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write)
{
    if (QFileInfo(path).isDir())
        return "is a directory";
    // QSaveFile writes to a temporary file in the target's folder and renames it on commit;
    // when anything fails it removes the temporary file and leaves the target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot create: " + file.errorString().toStdString();
    if (!write(file)) {
        const std::string problem = "cannot write: " + file.errorString().toStdString();
        file.cancelWriting();
        return problem;
    }
    if (!file.commit())
        return "cannot write: " + file.errorString().toStdString();
    return {};
}

} // namespace ZedirOruveved
