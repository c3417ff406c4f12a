/*
 * Opens a file read-only and either maps its bytes or, when it is empty or cannot be mapped, reads
 * it whole into its own copy; the view points at whichever holds them. Failures are kept in the
 * state rather than thrown, and the destructor unmaps only a real mapping.
 */
#include "platform/MappedFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

MappedFile::MappedFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe, which the type check below then
    // refuses.
    const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        m_state = Unexpected{Failure::of(OsError::last())};
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        m_state = Unexpected{Failure::because(FailureKind::SourceNotRegular, {})};
        ::close(fd);
        return;
    }
    if (status.st_size > 0) {
        void* mapped = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            m_mapped = mapped;
            m_mappedSize = qsizetype(status.st_size);
            m_view = QByteArrayView(static_cast<const char*>(mapped), m_mappedSize);
            ::close(fd);
            return;
        }
    }
    // A drive that cannot map: read it all.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_state = Unexpected{Failure::of(OsError::last())};
            break;
        }
        if (n == 0)
            break;
        m_copy.append(buffer, n);
    }
    ::close(fd);
    // The view points into m_copy's buffer, so m_copy must not change afterwards.
    m_view = m_copy;
}

MappedFile::~MappedFile()
{
    // m_mapped is set only after a successful mmap, so a read copy needs nothing here.
    if (m_mapped)
        ::munmap(m_mapped, size_t(m_mappedSize));
}
