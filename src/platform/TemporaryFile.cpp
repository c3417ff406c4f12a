#include "platform/TemporaryFile.h"

#include "platform/FileStatus.h"
#include "platform/FileSystem.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <QRandomGenerator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
constexpr char kPrefix[] = ".velloran-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kUniqueLength = 6; // mkostemp's XXXXXX

bool isTemporaryName(const char* name)
{
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0 ||
        std::strlen(name) != kPrefixLength + kUniqueLength)
        return false;
    for (const char* c = name + kPrefixLength; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

QByteArray namePattern(const QByteArray& folder)
{
    return folder + '/' + kPrefix + QByteArray(kUniqueLength, 'X');
}

// An open file, named or not, can be linked to a name through /proc.
QByteArray procPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

int openUnnamed(const QByteArray& folder)
{
    // Linking it later needs /proc; without it, the named way.
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// A named file, locked before anything else can hold it. A cleaner that got in
// between removes the name: then another one.
int openNamed(QByteArray& path)
{
    const QByteArray pattern = path;
    for (;;) {
        path = pattern;
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return fd;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // A drive without locks: the file is used unlocked.
            if (errno != EWOULDBLOCK)
                return fd;
        } else if (struct stat status = {}; ::fstat(fd, &status) != 0 || status.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
}

// A hidden name of the temporary files' pattern, for a link to an unnamed one.
QByteArray randomName(const QByteArray& folder)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + '/' + kPrefix;
    for (size_t k = 0; k < kUniqueLength; ++k)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}
} // namespace

TemporaryFile::TemporaryFile(const QString& folder)
    : m_folder(encodePath(folder)), m_file(openUnnamed(m_folder))
{
    if (m_file.isOpen()) {
        // Its name, once it has one, must tell the cleaner it is in use.
        ::flock(m_file.m_fd, LOCK_EX | LOCK_NB);
        return;
    }
    m_path = namePattern(m_folder);
    m_file = FileHandle(openNamed(m_path));
    if (!m_file.isOpen())
        m_path.clear();
}

TemporaryFile::~TemporaryFile()
{
    // Unlinked while still locked, so no cleaner can mistake it for a leftover.
    if (!m_replaced && !m_path.isEmpty())
        ::unlink(m_path.constData());
    m_file.close();
}

OsError TemporaryFile::nameIt(int fd)
{
    if (!m_path.isEmpty())
        return {};
    for (;;) {
        const QByteArray path = randomName(m_folder);
        if (::linkat(AT_FDCWD, procPath(fd).constData(), AT_FDCWD, path.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_path = path;
            return {};
        }
        if (errno != EEXIST)
            return OsError::last();
    }
}

OsError TemporaryFile::replace(const QString& destination)
{
    if (const OsError error = m_file.flushToDisk(); error.failed())
        return error;
    // Some drives (FUSE ones) tell of a failed write only when the file is
    // closed: close it before it takes the name, while a second descriptor
    // keeps the lock, and an unnamed file, until then.
    const FileHandle holder(::dup(m_file.m_fd));
    if (!holder.isOpen())
        return holder.error();
    if (const OsError error = m_file.close(); error.failed())
        return error;
    const QByteArray target = encodePath(destination);
    if (m_path.isEmpty()) {
        // Where nothing has the name yet, the complete file takes it at once.
        if (::linkat(AT_FDCWD, procPath(holder.m_fd).constData(), AT_FDCWD, target.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_replaced = true;
            return {};
        }
        if (errno != EEXIST)
            return OsError::last();
        if (const OsError error = nameIt(holder.m_fd); error.failed())
            return error;
    }
    if (::rename(m_path.constData(), target.constData()) != 0)
        return OsError::last();
    m_replaced = true;
    return {};
}

void velloran::removeLeftoverTemporaryFiles(const QString& folder)
{
    const QByteArray path = encodePath(folder);
    const int folderFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const uint user = currentUserId();
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const int fd =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        // Held by a save in progress: its lock says so.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == user &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}
