#include "logic/engine/ToolKit.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/FolderSafety.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

// The tool kit is compiled into the static core library, whose resources the
// linker would otherwise leave out. The macro must be used outside namespaces.
static void registerToolKit()
{
    Q_INIT_RESOURCE(toolkit);
}

namespace {
// Empty when a folder with this status is safe to run programs from; else why
// it is not. `forbidden` are the permission bits others must not have.
QString unsafeBecause(const struct stat& info, mode_t forbidden)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if (info.st_mode & forbidden)
        return QStringLiteral("other users have access to it");
    return {};
}

bool isSafeTemp(const QString& path)
{
    struct stat info = {};
    return ::lstat(encodePath(path).constData(), &info) == 0 &&
           unsafeBecause(info, S_IWGRP | S_IWOTH).isEmpty();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path, else
// ".cache" in the home folder; empty when neither is known.
QString cacheFolder(const Environment& environment)
{
    const QString xdg = environment.variable(QStringLiteral("XDG_CACHE_HOME"));
    if (xdg.startsWith(u'/'))
        return velloran::withoutTrailingSeparators(xdg);
    const QString home = environment.variable(QStringLiteral("HOME"));
    if (home.startsWith(u'/'))
        return velloran::withoutTrailingSeparators(home) + QStringLiteral("/.cache");
    return {};
}

// Others who may change a folder above ours could put theirs in its place.
QString whyUnsafe(const QString& path)
{
    const Expected<void> above = checkFoldersAbove(path);
    return above ? preparePrivateFolder(path) : above.error();
}

// `why` completes "TEMP names no folder ..., and ...".
QString noFolderProblem(const QString& why)
{
    return QStringLiteral("Velloran could not find a private work folder. TEMP names no folder of "
                          "yours that only you can change, and %1. Set TEMP to a folder of your "
                          "own that others cannot change, then try again.")
        .arg(why);
}
} // namespace

QByteArray velloran::readResource(int id, const QString& type)
{
    static const bool registered = (registerToolKit(), true);
    Q_UNUSED(registered);
    QFile resource(QStringLiteral(":/") + type + u'/' + QString::number(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrorNumber::ResourceNotFound,
                           QStringLiteral("Resource with identifier '%1' not found").arg(id));
    return resource.readAll();
}

WorkFolder velloran::resolveWorkFolder(const Environment& environment)
{
    const QString temp = environment.variable(QStringLiteral("TEMP"));
    if (!temp.isEmpty()) {
        // Absolute, because the script is started with T as its working folder.
        const QString path =
            velloran::withoutTrailingSeparators(QFileInfo(temp).absoluteFilePath());
        if (isSafeTemp(path) && checkFoldersAbove(path))
            return {path, {}};
    }
    // On disk: the system's temporary folder is often memory, and an hour of
    // audio decodes to more than half a gigabyte.
    QString problems;
    const QString cache = cacheFolder(environment);
    if (!cache.isEmpty()) {
        const QString path = cache + QStringLiteral("/velloran");
        QDir().mkpath(cache);
        const QString reason = whyUnsafe(path);
        if (reason.isEmpty())
            return {path, {}};
        problems = QStringLiteral("\"%1\" cannot be used because %2").arg(path, reason);
    }
    const QString systemTemp = environment.temporaryFolder();
    if (systemTemp.isEmpty()) {
        const QString why = QStringLiteral("the system's temporary folder (TMPDIR, else /tmp) "
                                           "does not exist");
        return {QString(),
                noFolderProblem(problems.isEmpty() ? why : problems + u',' + u' ' + why)};
    }
    const QString path = velloran::withoutTrailingSeparators(systemTemp) +
                         QStringLiteral("/velloran-") + QString::number(::geteuid());
    const QString reason = whyUnsafe(path);
    if (reason.isEmpty())
        return {path, {}};
    const QString why = QStringLiteral("\"%1\" cannot be used because %2").arg(path, reason);
    return {QString(),
            noFolderProblem(problems.isEmpty() ? why : problems + QStringLiteral(", and ") + why)};
}

// Makes the private folder, or checks the one already there. Empty when it
// may be used; else why not. Nothing is written into a folder that fails.
QString velloran::preparePrivateFolder(const QString& path)
{
    const QByteArray native = encodePath(path);
    const bool created = ::mkdir(native.constData(), 0700) == 0;
    if (!created && errno != EEXIST)
        return QStringLiteral("it could not be made (%1)").arg(systemError(errno));

    // Judge the very folder we opened, not whatever the name points to later.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0) {
        const int error = errno;
        if (::lstat(native.constData(), &info) == 0 && !unsafeBecause(info, 0).isEmpty())
            return unsafeBecause(info, 0);
        return QStringLiteral("it could not be opened (%1)").arg(systemError(error));
    }
    // The umask may have taken rights from the owner of a folder we just made.
    if (created)
        ::fchmod(fd, 0700);
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return QStringLiteral("its status could not be read");
    return unsafeBecause(info, S_IRWXG | S_IRWXO);
}

QString velloran::whyNotWritable(const QString& folder)
{
    QByteArray probe = encodePath(folder + QStringLiteral("/.velloran-probe-XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    int error = errno;
    if (fd >= 0) {
        // A full disk still has room for an empty file.
        const char byte = 0;
        const bool written = ::write(fd, &byte, 1) == 1;
        error = errno;
        ::close(fd);
        ::unlink(probe.constData());
        if (written)
            return {};
    }
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("you have no permission to write there");
    case EROFS:
        return QStringLiteral("it is on a disk that is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("its disk is full");
    default:
        return systemError(error);
    }
}
