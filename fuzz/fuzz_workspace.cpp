#include "fuzz_workspace.h"

#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ZedirOruveved::FuzzWorkspace {

namespace {

// In memory where the system offers it: rewriting a file thousands of times a second on
// a journalling disk makes every execution wait for the disk.
QString scratchTemplate()
{
    const QDir memory(QStringLiteral("/dev/shm"));
    const QString base = memory.exists() ? memory.path() : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("morvane-fuzz-XXXXXX"));
}

const QTemporaryDir& scratch()
{
    static const QTemporaryDir directory(scratchTemplate());
    FUZZ_CHECK(directory.isValid());
    return directory;
}

} // namespace

QString path(const char* name)
{
    return QDir(scratch().path()).filePath(QString::fromLatin1(name));
}

QString put(const char* name, const unsigned char* data, std::size_t size)
{
    const QString file = path(name);
    QFile out(file);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
    return file;
}

QByteArray contents(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

} // namespace ZedirOruveved::FuzzWorkspace
