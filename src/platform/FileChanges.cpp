/*
 * Thin wrappers over POSIX calls that change files and folders. Each turns a failed call into a
 * Failure built from errno, and calls that create or alter content are classed as FileCall::Write.
 */
#include "platform/FileChanges.h"

#include "platform/Listings.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace velloran;

Expected<void> velloran::removeFile(const QString& path)
{
    if (::unlink(encodePath(path).constData()) != 0)
        return Unexpected{Failure::of(OsError::last())};
    return {};
}

Expected<void> velloran::removeFolder(const QString& path)
{
    if (::rmdir(encodePath(path).constData()) != 0)
        return Unexpected{Failure::of(OsError::last())};
    return {};
}

Expected<void> velloran::makeRunnable(const QString& path)
{
    struct stat status = {};
    const QByteArray native = encodePath(path);
    // Existing permission bits, set-id and sticky included, are kept and only owner execute is
    // added. A failing stat and a failing chmod are reported alike.
    if (::stat(native.constData(), &status) != 0 ||
        ::chmod(native.constData(), (status.st_mode & 07777) | S_IXUSR) != 0)
        return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
    return {};
}

Expected<void> velloran::makeFolder(const QString& path, uint mode)
{
    if (::mkdir(encodePath(path).constData(), mode_t(mode)) != 0)
        return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
    return {};
}

Expected<void> velloran::makeFolderPath(const QString& path)
{
    const QByteArray native = encodePath(path);
    // Searching starts at index 1 so an absolute path's leading slash makes no part: "/a/b" tries
    // "/a", then "/a/b".
    for (qsizetype end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? native : native.first(end);
        struct stat status = {};
        // An existing part is accepted. Only the last one is checked to be a folder, since an
        // earlier non-folder makes the next mkdir fail.
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
        if (end < 0) {
            if (::stat(part.constData(), &status) != 0)
                return Unexpected{Failure::of(OsError::last())};
            if (!S_ISDIR(status.st_mode))
                return Unexpected{
                    Failure::because(FailureKind::NotAFile, QStringLiteral("it is not a folder"))};
            return {};
        }
    }
}

Expected<bool> velloran::mayWrite(const QString& path)
{
    if (::access(encodePath(path).constData(), W_OK) == 0)
        return true;
    // Only a permission refusal means false; any other error, such as a missing file, is a
    // Failure.
    if (errno == EACCES || errno == EPERM)
        return false;
    return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
}

uint velloran::newFileMode()
{
    // The umask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Example: with umask 022 this gives 0644.
    return 0666 & ~uint(mask);
}

std::optional<qint64> velloran::freeSpace(const QString& folder)
{
    struct statvfs info = {};
    if (::statvfs(encodePath(folder).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
