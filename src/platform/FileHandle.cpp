#include "platform/FileHandle.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

FileHandle::FileHandle(int fd) : m_fd(fd)
{
    if (fd < 0)
        m_error = OsError::last();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error)
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

FileHandle::~FileHandle()
{
    close();
}

FileHandle FileHandle::openForReading(const QString& path)
{
    FileHandle file(::open(encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.isOpen() && file.status().kind == FileKind::File)
        ::fcntl(file.m_fd, F_SETFL, ::fcntl(file.m_fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

FileHandle FileHandle::openForWriting(const QString& path)
{
    return FileHandle(::open(encodePath(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
}

FileHandle FileHandle::openExisting(const QString& path)
{
    return FileHandle(::open(encodePath(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
}

FileHandle FileHandle::openFolder(const QString& path)
{
    return FileHandle(
        ::open(encodePath(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileStatus FileHandle::status() const
{
    return statusOf(m_fd);
}

OsError FileHandle::write(const QByteArray& bytes)
{
    return writeAll(bytes.constData(), bytes.size());
}

OsError FileHandle::writeAll(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return OsError::last();
        }
        data += n;
        size -= n;
    }
    return {};
}

OsError FileHandle::copyFrom(FileHandle& source)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source.m_fd, buffer, sizeof buffer);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return OsError::last();
        }
        if (const OsError error = writeAll(buffer, n); error.failed())
            return error;
    }
}

OsError FileHandle::setMode(uint mode)
{
    return ::fchmod(m_fd, mode_t(mode)) == 0 ? OsError() : OsError::last();
}

OsError FileHandle::endHere()
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd, position) != 0)
        return OsError::last();
    return {};
}

OsError FileHandle::flushToDisk()
{
    return ::fsync(m_fd) == 0 ? OsError() : OsError::last();
}

OsError FileHandle::close()
{
    if (m_fd < 0)
        return {};
    return ::close(std::exchange(m_fd, -1)) == 0 ? OsError() : OsError::last();
}
