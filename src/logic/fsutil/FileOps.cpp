#include "logic/fsutil/FileOps.h"

#include "logic/fsutil/PathFunctions.h"
#include "platform/EventPass.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
bool statPath(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &info) == 0;
}

// Closes a descriptor on every way out.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool copyContent(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, buffer, n))
            return false;
    }
}

CopyOutcome outcomeForWriteError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return CopyOutcome::FolderNotWritable;
    case ENOSPC:
    case EDQUOT:
        return CopyOutcome::DiskFull;
    default:
        return CopyOutcome::WriteFailed;
    }
}

// The file a symbolic link points to, through any chain of links; the path
// itself when it is no link.
QString linkTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

int writeErrorNumber(int error)
{
    return velloran::errorNumberForErrno(error, velloran::FileCall::Write);
}
} // namespace

bool FileExists(const QString& path)
{
    struct stat info
    {
    };
    return statPath(path, info);
}

bool FolderExists(const QString& path)
{
    struct stat info
    {
    };
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool PathExists(const QString& path)
{
    struct stat info
    {
    };
    return statPath(path, info) && !S_ISDIR(info.st_mode);
}

void KillFile(const QString& path, EventPass* events)
{
    if (events)
        events->run();
    // A read-only file resists the plain delete, as on Windows; the forced
    // second attempt removes it.
    if (!isReadOnly(path) && ::unlink(encodePath(path).constData()) == 0)
        return;
    try {
        FsoDeleteFile(path);
    } catch (const RuntimeError&) {
    }
}

void FsoDeleteFile(const QString& path)
{
    struct stat info
    {
    };
    if (statPath(path, info) && S_ISDIR(info.st_mode))
        throw RuntimeError(ErrorNumber::FileNotFound);
    if (::unlink(encodePath(path).constData()) != 0)
        throw RuntimeError(velloran::errorNumberForErrno(errno, velloran::FileCall::Access, true));
}

void CopyFileChecked(const QString& source, const QString& destination)
{
    copyFileWithOutcome(source, destination);
}

CopyOutcome velloran::copyFileWithOutcome(const QString& source, const QString& destination)
{
    if (source.trimmed().isEmpty() || destination.trimmed().isEmpty())
        return CopyOutcome::BlankArgument;
    const QString s = RemoveDoubleBackslashes(source);
    const QString d = RemoveDoubleBackslashes(destination);
    if (!PathExists(s))
        return CopyOutcome::SourceMissing;
    if (!FolderExists(GetFolderPart(d)))
        return CopyOutcome::TargetFolderMissing;
    return FsoCopyFile(s, d);
}

CopyOutcome FsoCopyFile(const QString& source, const QString& requested)
{
    // A link stays a link: the file it points to is the one replaced.
    const QString destination = linkTarget(requested);
    struct stat target
    {
    };
    const bool replacing = statPath(destination, target);
    if (replacing && !S_ISREG(target.st_mode))
        return CopyOutcome::WriteFailed;
    // Renaming over a file needs only the folder's permission: ask whether this
    // user may write the file itself, and keep the owner's bit for root too.
    if (replacing &&
        (!(target.st_mode & S_IWUSR) || ::access(encodePath(destination).constData(), W_OK) != 0))
        return CopyOutcome::TargetReadOnly;

    // Opened without waiting: a named pipe would block the window for good.
    Fd in{::open(encodePath(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0)
        return CopyOutcome::SourceMissing;
    struct stat sourceInfo
    {
    };
    if (::fstat(in.fd, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return CopyOutcome::SourceNotRegular;
    ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

    // Write beside the destination, then rename over it: a failed copy leaves
    // the earlier file whole and no partial file behind.
    const QString folder = GetFolderPart(destination);
    // Hidden and unique, and short whatever the destination's name: a name
    // derived from it would pass the file system's limit for long names.
    QByteArray tempName = encodePath(folder + QStringLiteral(".velloran-XXXXXX"));
    Fd out{::mkostemp(tempName.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return outcomeForWriteError(errno);
    mode_t mode = 0666;
    if (replacing) {
        mode = target.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // On disk before the rename: a power cut leaves the old file or the new one.
    const bool written =
        copyContent(in.fd, out.fd) && ::fchmod(out.fd, mode) == 0 && ::fsync(out.fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(out.release()) == 0;
    if (!written || !closed ||
        ::rename(tempName.constData(), encodePath(destination).constData()) != 0) {
        const int error = written && closed ? errno : writeError;
        ::unlink(tempName.constData());
        return outcomeForWriteError(error);
    }
    return CopyOutcome::Copied;
}

void WriteBytesToFile(const QByteArray& bytes, const QString& path)
{
    if (path.isEmpty())
        throw RuntimeError(ErrorNumber::BadFileNameOrNumber);
    if (isReadOnly(path))
        throw RuntimeError(ErrorNumber::PathFileAccessError);
    Fd file{::open(encodePath(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
    if (file.fd < 0)
        throw RuntimeError(writeErrorNumber(errno));
    if (!writeAll(file.fd, bytes.constData(), bytes.size()))
        throw RuntimeError(writeErrorNumber(errno));
    if (::close(file.release()) != 0)
        throw RuntimeError(writeErrorNumber(errno));
}
