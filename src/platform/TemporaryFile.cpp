#include "platform/TemporaryFile.h"

#include "platform/FileStatus.h"
#include "platform/Listings.h"

#include <cerrno>
#include <fcntl.h>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace velloran;

namespace {
constexpr char kPrefix[] = ".velloran-";
constexpr int kUniqueLength = 6;
constexpr char kRecordName[] = "saves.record";
constexpr char kRecordRewrite[] = "saves.record.new";
// Records of folders out of reach are kept, the newest this many.
constexpr int kMostUnreachable = 256;

// An open file, named or not, can be linked to a name through /proc.
QByteArray procPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

int openUnnamed(int folderFd)
{
    // Linking it later needs /proc; without it, the named way.
    if (folderFd < 0 || ::access("/proc/self/fd", X_OK) != 0)
        return -1;
    return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

QByteArray randomName()
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = kPrefix;
    for (int k = 0; k < kUniqueLength; ++k)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}

QByteArray identity(const struct stat& status)
{
    return QByteArray::number(quint64(status.st_dev)) + ' ' +
           QByteArray::number(quint64(status.st_ino));
}

// A file's identity for the record: device and inode, and where the drive
// keeps it, the moment it was made, since a later file may get the same inode.
QByteArray fileIdentity(int folderFd, const char* name, int flags)
{
    struct statx status = {};
    if (::statx(folderFd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_TYPE,
                &status) != 0 ||
        !S_ISREG(status.stx_mode))
        return {};
    QByteArray id = QByteArray::number(makedev(status.stx_dev_major, status.stx_dev_minor)) + ' ' +
                    QByteArray::number(quint64(status.stx_ino)) + ' ';
    if (status.stx_mask & STATX_BTIME)
        id += QByteArray::number(qint64(status.stx_btime.tv_sec)) + '.' +
              QByteArray::number(status.stx_btime.tv_nsec);
    else
        id += '-';
    return id;
}

// The folder's identity, as the record keys it; empty when it cannot be read.
QByteArray folderKey(int folderFd)
{
    struct stat status = {};
    return ::fstat(folderFd, &status) == 0 ? identity(status) : QByteArray();
}

struct Entry
{
    QByteArray folderPath;
    QByteArray folderId; // "device inode"
    QByteArray name;
    QByteArray fileId; // empty until made
    bool gone = false;
};

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

// The entries in their order, each key once.
QList<Entry> parse(const QByteArray& text)
{
    QList<Entry> entries;
    QHash<QByteArray, qsizetype> index;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> word = line.split(' ');
        if (word.size() < 4)
            continue;
        const QByteArray folderId = word[1] + ' ' + word[2];
        if (word[0] == "+" && word.size() == 5) {
            const QByteArray name = QByteArray::fromHex(word[4]);
            index.insert(folderId + '/' + name, entries.size());
            entries.append({QByteArray::fromHex(word[3]), folderId, name, {}, false});
            continue;
        }
        const auto found = index.constFind(folderId + '/' + QByteArray::fromHex(word[3]));
        if (found == index.constEnd())
            continue;
        if (word[0] == "=" && word.size() == 7)
            entries[*found].fileId = word[4] + ' ' + word[5] + ' ' + word[6];
        else if (word[0] == "-")
            entries[*found].gone = true;
    }
    return entries;
}

enum class Cleaned
{
    Done,        // removed, or nothing of ours is there any more
    Unreachable, // its folder cannot be reached now: try again later
};

Cleaned removeIfStillOurs(const Entry& entry)
{
    const int folder =
        ::open(entry.folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder < 0)
        return errno == EACCES || errno == ENOTDIR ? Cleaned::Done : Cleaned::Unreachable;
    // Another folder at that path now, or the file at the name is no longer
    // the one made: not ours to touch.
    if (folderKey(folder) == entry.folderId && !entry.fileId.isEmpty() &&
        fileIdentity(folder, entry.name.constData(), 0) == entry.fileId)
        ::unlinkat(folder, entry.name.constData(), 0);
    ::close(folder);
    return Cleaned::Done;
}
} // namespace

SaveRecord::SaveRecord(int workFolderFd) : m_folder(workFolderFd) {}

void SaveRecord::append(const QByteArray& line)
{
    const int fd = ::openat(m_folder, kRecordName,
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write, so that a line is never mixed with another's.
    const QByteArray whole = line + '\n';
    while (::write(fd, whole.constData(), size_t(whole.size())) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

void SaveRecord::intend(int folderFd, const QByteArray& folderPath, const QByteArray& name)
{
    append("+ " + folderKey(folderFd) + ' ' + folderPath.toHex() + ' ' + name.toHex());
}

void SaveRecord::made(int folderFd, const QByteArray& name, int fd)
{
    const QByteArray id = fileIdentity(fd, "", AT_EMPTY_PATH);
    if (!id.isEmpty())
        append("= " + folderKey(folderFd) + ' ' + name.toHex() + ' ' + id);
}

void SaveRecord::gone(int folderFd, const QByteArray& name)
{
    append("- " + folderKey(folderFd) + ' ' + name.toHex());
}

void SaveRecord::removeLeftovers()
{
    const int fd = ::openat(m_folder, kRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const QList<Entry> entries = parse(readAll(fd));
    ::close(fd);
    QList<Entry> kept;
    for (const Entry& entry : entries) {
        if (!entry.gone && removeIfStillOurs(entry) == Cleaned::Unreachable)
            kept.append(entry);
    }
    if (kept.size() > kMostUnreachable)
        kept = kept.sliced(kept.size() - kMostUnreachable);
    if (kept.isEmpty()) {
        ::unlinkat(m_folder, kRecordName, 0);
        return;
    }
    QByteArray text;
    for (const Entry& entry : kept) {
        text += "+ " + entry.folderId + ' ' + entry.folderPath.toHex() + ' ' + entry.name.toHex() +
                '\n';
        if (!entry.fileId.isEmpty())
            text += "= " + entry.folderId + ' ' + entry.name.toHex() + ' ' + entry.fileId + '\n';
    }
    const int out = ::openat(m_folder, kRecordRewrite,
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    const bool written = ::write(out, text.constData(), size_t(text.size())) == text.size();
    if (::close(out) == 0 && written)
        ::renameat(m_folder, kRecordRewrite, m_folder, kRecordName);
    else
        ::unlinkat(m_folder, kRecordRewrite, 0);
}

TemporaryFile::TemporaryFile(const QString& folder, SaveRecord* record)
    : m_folder(encodePath(folder)),
      m_folderHandle(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      m_record(record), m_file(openUnnamed(m_folderHandle.descriptor()))
{
    if (m_file.isOpen())
        return;
    if (!m_folderHandle.isOpen()) {
        m_file = FileHandle(-1);
        m_file.m_error = m_folderHandle.m_error;
        return;
    }
    m_file = FileHandle(openNamed());
    if (!m_file.isOpen())
        m_name.clear();
}

TemporaryFile::~TemporaryFile()
{
    // A file that could not be removed stays in the record, for the next run.
    if (!m_replaced && !m_name.isEmpty() &&
        ::unlinkat(m_folderHandle.descriptor(), m_name.constData(), 0) == 0 && m_record)
        m_record->gone(m_folderHandle.descriptor(), m_name);
    // Never completed: what closing it says does not matter.
    m_file.release();
}

// A hidden name, written in the record before the file is made.
int TemporaryFile::openNamed()
{
    const int folder = m_folderHandle.descriptor();
    for (;;) {
        m_name = randomName();
        if (m_record)
            m_record->intend(folder, m_folder, m_name);
        const int fd = ::openat(folder, m_name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (m_record)
                m_record->made(folder, m_name, fd);
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
}

Expected<void> TemporaryFile::nameIt(int fd)
{
    if (!m_name.isEmpty())
        return {};
    const int folder = m_folderHandle.descriptor();
    for (;;) {
        const QByteArray name = randomName();
        if (m_record)
            m_record->intend(folder, m_folder, name);
        if (::linkat(AT_FDCWD, procPath(fd).constData(), folder, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_name = name;
            if (m_record)
                m_record->made(folder, m_name, fd);
            return {};
        }
        const OsError error = OsError::last();
        if (m_record)
            m_record->gone(folder, name);
        if (error.code() != EEXIST)
            return Unexpected{Failure::of(error, FileCall::Write)};
    }
}

Expected<void> TemporaryFile::replace(const QString& name)
{
    if (Expected<void> flushed = m_file.flushToDisk(); !flushed)
        return flushed;
    // Some drives (FUSE ones) tell of a failed write only when the file is
    // closed: close it before it takes the name, while a second descriptor
    // keeps an unnamed file until then.
    const FileHandle holder(::fcntl(m_file.m_fd, F_DUPFD_CLOEXEC, 0));
    if (!holder.isOpen())
        return Unexpected{holder.error()};
    if (Expected<void> closed = m_file.close(); !closed)
        return closed;
    const int folder = m_folderHandle.descriptor();
    const QByteArray target = encodePath(name);
    if (m_name.isEmpty()) {
        // Where nothing has the name yet, the complete file takes it at once.
        if (::linkat(AT_FDCWD, procPath(holder.m_fd).constData(), folder, target.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_replaced = true;
            return {};
        }
        if (errno != EEXIST)
            return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
        if (Expected<void> named = nameIt(holder.m_fd); !named)
            return named;
    }
    if (::renameat(folder, m_name.constData(), folder, target.constData()) != 0)
        return Unexpected{Failure::of(OsError::last(), FileCall::Write)};
    m_replaced = true;
    if (m_record)
        m_record->gone(folder, m_name);
    return {};
}
