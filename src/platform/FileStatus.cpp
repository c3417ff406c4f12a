/*
 * Reads the status of a path or descriptor with fstatat or fstat and turns it into a FileStatus.
 * When the call fails, its errno is kept in the error field.
 */
#include "platform/FileStatus.h"

#include "platform/Listings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    // A link shows up only when links are not followed.
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Special;
}

// The status a call gave, or its error when it failed.
FileStatus statusFrom(int result, const struct stat& info)
{
    FileStatus status;
    if (result != 0) {
        status.error = OsError::last();
        return status;
    }
    status.kind = kindOf(info.st_mode);
    // Example: a file with mode 0444 is read-only and one with 0644 is not; group and others bits
    // play no part.
    status.readOnly = !S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR);
    status.id = FileId(quint64(info.st_dev), quint64(info.st_ino));
    status.size = qint64(info.st_size);
    status.owner = uint(info.st_uid);
    status.links = quint64(info.st_nlink);
    status.mode = uint(info.st_mode & 07777);
    return status;
}

FileStatus statusOfPath(const QString& path, bool followLinks)
{
    // An empty path gets ENOENT without a system call.
    if (path.isEmpty()) {
        FileStatus none;
        none.error = OsError(ENOENT);
        return none;
    }
    // AT_FDCWD resolves a relative path against the process's current folder.
    return statusAt(AT_FDCWD, encodePath(path).constData(), followLinks);
}
} // namespace

FileStatus velloran::statusAt(int folderFd, const char* name, bool followLinks)
{
    struct stat info
    {
    };
    return statusFrom(::fstatat(folderFd, name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW),
                      info);
}

FileStatus velloran::pathStatus(const QString& path)
{
    return statusOfPath(path, true);
}

FileStatus velloran::linkStatus(const QString& path)
{
    return statusOfPath(path, false);
}

FileStatus velloran::statusOf(int fd)
{
    struct stat info
    {
    };
    return statusFrom(::fstat(fd, &info), info);
}

uint velloran::currentUserId()
{
    // The effective user id, which file creation and access checks use.
    return uint(::geteuid());
}
