/*
 * Path helpers: the local encoding of a path, trailing separators trimmed, and paths of the form
 * /proc/self/fd/N that stand for an open folder, which descriptorOfPath turns back into N.
 */
#include "platform/Paths.h"

#include <QFile>

using namespace velloran;

QByteArray velloran::encodePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString velloran::withoutTrailingSeparators(QString path)
{
    // The size test keeps the root whole: "/" stays "/", while "a//" becomes "a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

namespace {
constexpr QLatin1String kThroughDescriptor("/proc/self/fd/");
}

QString velloran::pathThrough(int folderFd)
{
    return kThroughDescriptor + QString::number(folderFd);
}

int velloran::descriptorOfPath(const QString& path)
{
    if (!path.startsWith(kThroughDescriptor))
        return -1;
    bool number = false;
    const int fd = QStringView(path).sliced(kThroughDescriptor.size()).toInt(&number);
    return number && fd >= 0 ? fd : -1;
}
