/*
 * Owns one POSIX descriptor. The static open functions build a handle from the open result, and
 * the constructor captures errno when that open failed. The write, copy, truncate, reserve and
 * sync methods report failures as Failure values classed as writes. A move hands the descriptor on
 * and leaves -1 behind, so only one handle ever closes it, through close or the destructor.
 */
#include "platform/FileHandle.h"

#include "platform/Listings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

namespace {
// The call that just failed, by the system's error.
Unexpected<Failure> failed()
{
    return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
}
} // namespace

FileHandle::FileHandle(int fd) : m_fd(fd)
{
    // errno is read here, so the handle must be built straight after the open call.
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
        // The descriptor held is closed before the other one is taken; the self check keeps a
        // self-move from closing it.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

FileHandle::~FileHandle()
{
    release();
}

void FileHandle::release()
{
    // A writer closes its file itself and hears of a failure; one still open
    // here was only read, or its writing failed already.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

FileHandle FileHandle::openForReading(const QString& path)
{
    FileHandle file(::open(encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Other kinds, such as a named pipe, stay non-blocking, so reading them can fail with EAGAIN
    // instead of waiting.
    if (file.isOpen() && file.status().kind == FileKind::File)
        ::fcntl(file.m_fd, F_SETFL, ::fcntl(file.m_fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

FileHandle FileHandle::openForWriting(const QString& path)
{
    // Without O_TRUNC, older, longer content stays past what is written until endHere cuts it.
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

Expected<void> FileHandle::write(QByteArrayView bytes)
{
    return writeAll(bytes.constData(), bytes.size());
}

Expected<void> FileHandle::writeAll(const char* data, qsizetype size)
{
    while (size > 0) {
        // A short write only advances the data; the loop ends once every byte is written.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed();
        }
        data += n;
        size -= n;
    }
    return {};
}

Expected<void> FileHandle::copyFrom(FileHandle& source)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source.m_fd, buffer, sizeof buffer);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed();
        }
        if (Expected<void> written = writeAll(buffer, n); !written)
            return written;
    }
}

Expected<void> FileHandle::setMode(uint mode)
{
    return ::fchmod(m_fd, mode_t(mode)) == 0 ? Expected<void>() : failed();
}

Expected<void> FileHandle::endHere()
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd, position) != 0)
        return failed();
    return {};
}

Expected<void> FileHandle::reserve(qint64 bytes)
{
    if (bytes <= 0 || ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0)
        return {};
    // A file system without fallocate support counts as success and reserves nothing.
    if (errno == EOPNOTSUPP || errno == ENOSYS)
        return {};
    return failed();
}

Expected<void> FileHandle::flushToDisk()
{
    return ::fsync(m_fd) == 0 ? Expected<void>() : failed();
}

Expected<void> FileHandle::close()
{
    if (m_fd < 0)
        return {};
    // The descriptor is set to -1 before close reports, so neither a second close nor the
    // destructor closes it again.
    return ::close(std::exchange(m_fd, -1)) == 0 ? Expected<void>() : failed();
}
