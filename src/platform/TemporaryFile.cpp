#include "platform/TemporaryFile.h"

#include "platform/FileStatus.h"
#include "platform/Listings.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace velloran;

namespace {
constexpr char kPrefix[] = ".velloran-";
constexpr int kUniqueLength = 6;
constexpr char kRecordName[] = "saves.record";
constexpr char kRecordRewrite[] = "saves.record.new";
constexpr char kEarlierRecordName[] = "earlier.record";
constexpr char kEarlierRecordRewrite[] = "earlier.record.new";
constexpr char kEarlierPrefix[] = ".velloran-earlier-";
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
    // When it was written down, on the clock file times are taken from: a
    // file made at that name no earlier is the one made, though a kill came
    // before its identity was written. -1 when unknown.
    qint64 since = -1;
};

// Now, as the file system stamps the files it makes.
qint64 fileClockNow()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// When a file was made, where the drive keeps it; -1 elsewhere.
qint64 madeAt(int folderFd, const char* name)
{
    struct statx status = {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_TYPE, &status) != 0 ||
        !S_ISREG(status.stx_mode) || !(status.stx_mask & STATX_BTIME))
        return -1;
    return qint64(status.stx_btime.tv_sec) * 1000000000 + status.stx_btime.tv_nsec;
}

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
        if (word[0] == "+" && (word.size() == 6 || word.size() == 9)) {
            const QByteArray name = QByteArray::fromHex(word[4]);
            index.insert(folderId + '/' + name, entries.size());
            Entry entry{QByteArray::fromHex(word[3]), folderId, name, {}, false, -1};
            bool number = false;
            entry.since = word[5].toLongLong(&number);
            if (!number)
                entry.since = -1;
            if (word.size() == 9)
                entry.fileId = word[6] + ' ' + word[7] + ' ' + word[8];
            entries.append(entry);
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
    // the one made: not ours to touch. Without its identity (a kill came
    // first), only a file made at the name after it was written down is ours:
    // nobody else could know the name before.
    const bool ours =
        folderKey(folder) == entry.folderId &&
        (!entry.fileId.isEmpty()
             ? fileIdentity(folder, entry.name.constData(), 0) == entry.fileId
             : entry.since >= 0 && madeAt(folder, entry.name.constData()) >= entry.since);
    if (ours)
        ::unlinkat(folder, entry.name.constData(), 0);
    ::close(folder);
    return Cleaned::Done;
}

// All of `from` over `to` from its start, cut to its length, on the disk;
// errno tells why not.
bool copyWhole(int from, int to)
{
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
        at += n;
    }
    return ::ftruncate(to, at) == 0 && ::fsync(to) == 0;
}

bool sameFile(int fd, const QByteArray& fileId)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && identity(status) == fileId;
}

// An earlier file kept while its own was written over in place.
struct EarlierEntry
{
    QByteArray folderId;
    QByteArray folderPath;
    QByteArray name;
    QByteArray fileId;
    QByteArray copy;
};

QByteArray earlierLine(const EarlierEntry& entry)
{
    return "k " + entry.folderId + ' ' + entry.folderPath.toHex() + ' ' + entry.name.toHex() + ' ' +
           entry.fileId + ' ' + entry.copy.toHex();
}

enum class PutBack
{
    Done,     // put back, or its file is no longer the one written over
    KeepCopy, // its folder cannot be reached now, or the copy could not go back yet
};

PutBack putBackLeft(int workFolder, const EarlierEntry& entry)
{
    const int folder =
        ::open(entry.folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder < 0)
        return errno == EACCES || errno == ENOTDIR ? PutBack::Done : PutBack::KeepCopy;
    // Another folder there: its drive may come back later.
    if (folderKey(folder) != entry.folderId) {
        ::close(folder);
        return PutBack::KeepCopy;
    }
    const int file = ::openat(folder, entry.name.constData(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(folder);
    if (file < 0)
        return errno == ENOENT || errno == ELOOP ? PutBack::Done : PutBack::KeepCopy;
    PutBack result = PutBack::Done;
    if (sameFile(file, entry.fileId)) {
        const int copy =
            ::openat(workFolder, entry.copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (copy >= 0 && !copyWhole(copy, file))
            result = PutBack::KeepCopy;
        if (copy >= 0)
            ::close(copy);
    }
    ::close(file);
    return result;
}
} // namespace

SaveRecord::SaveRecord(int workFolderFd) : m_folder(workFolderFd) {}

void SaveRecord::append(const QByteArray& line)
{
    appendTo(kRecordName, line, false);
}

void SaveRecord::appendTo(const char* record, const QByteArray& line, bool toDisk)
{
    const int fd =
        ::openat(m_folder, record, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write, so that a line is never mixed with another's.
    const QByteArray whole = line + '\n';
    while (::write(fd, whole.constData(), size_t(whole.size())) < 0 && errno == EINTR) {
    }
    if (toDisk)
        ::fsync(fd);
    ::close(fd);
}

void SaveRecord::intend(int folderFd, const QByteArray& folderPath, const QByteArray& name,
                        int madeFd)
{
    QByteArray line = "+ " + folderKey(folderFd) + ' ' + folderPath.toHex() + ' ' + name.toHex() +
                      ' ' + QByteArray::number(fileClockNow());
    // A file that exists already, unnamed, goes down with its identity at once.
    if (madeFd >= 0) {
        const QByteArray id = fileIdentity(madeFd, "", AT_EMPTY_PATH);
        if (!id.isEmpty())
            line += ' ' + id;
    }
    append(line);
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
    putBackLeftEarlier();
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
                ' ' + QByteArray::number(entry.since) +
                (entry.fileId.isEmpty() ? QByteArray() : ' ' + entry.fileId) + '\n';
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

void SaveRecord::appendEarlier(const QByteArray& line)
{
    // On the disk before the file is written over.
    appendTo(kEarlierRecordName, line, true);
}

Expected<QByteArray> SaveRecord::keepEarlier(const FileHandle& file, const QString& path)
{
    const QByteArray encoded = encodePath(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    EarlierEntry entry;
    entry.folderPath = slash > 0 ? encoded.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    entry.name = encoded.mid(slash + 1);
    struct stat status = {};
    if (::fstat(file.descriptor(), &status) != 0)
        return Unexpected{Failure::of(OsError::last())};
    entry.fileId = identity(status);
    // Through the path as the restore will open it, links and all.
    const int folderFd =
        ::open(entry.folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folderFd < 0)
        return Unexpected{Failure::of(OsError::last())};
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    entry.folderId = folderKey(folderFd);

    struct statvfs room = {};
    if (::fstatvfs(m_folder, &room) == 0 &&
        qint64(room.f_bavail) * qint64(room.f_frsize) < qint64(status.st_size) + (1 << 20))
        return Unexpected{Failure::because(
            FailureKind::Other,
            QStringLiteral("the work folder has no room for a copy of the earlier file, kept "
                           "while it is written over"),
            OsError::diskFull())};
    // Read through its name, as the handle only writes; the same file still.
    const int reader = ::openat(folderFd, entry.name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reader < 0 || !sameFile(reader, entry.fileId)) {
        const OsError why = reader < 0 ? OsError::last() : OsError(ENOENT);
        if (reader >= 0)
            ::close(reader);
        return Unexpected{Failure::of(why)};
    }
    int copy = -1;
    while (copy < 0) {
        entry.copy = kEarlierPrefix + randomName().mid(int(sizeof kPrefix - 1));
        // A copy cut short by a crash is then known as ours, and goes.
        appendEarlier("c " + entry.copy.toHex());
        copy = ::openat(m_folder, entry.copy.constData(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copy < 0 && errno != EEXIST)
            break;
    }
    const bool copied = copy >= 0 && copyWhole(reader, copy);
    const OsError why = copied ? OsError() : OsError::last();
    ::close(reader);
    if (copy >= 0)
        ::close(copy);
    if (!copied) {
        if (copy >= 0)
            ::unlinkat(m_folder, entry.copy.constData(), 0);
        return Unexpected{Failure::because(
            FailureKind::Other,
            QStringLiteral("a copy of the earlier file could not be kept in the work folder (%1)")
                .arg(why.words()),
            why)};
    }
    ::fsync(m_folder);
    appendEarlier(earlierLine(entry));
    return entry.copy;
}

Expected<void> SaveRecord::putBackEarlier(const QByteArray& copy, const FileHandle& file)
{
    const int fd = ::openat(m_folder, copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool putBack = fd >= 0 && copyWhole(fd, file.descriptor());
    const OsError why = putBack ? OsError() : OsError::last();
    if (fd >= 0)
        ::close(fd);
    // Not put back: the record keeps it for the next start.
    if (!putBack)
        return Unexpected{Failure::of(why, FileCall::Write)};
    dropEarlier(copy);
    return {};
}

void SaveRecord::dropEarlier(const QByteArray& copy)
{
    appendEarlier("d " + copy.toHex());
    ::unlinkat(m_folder, copy.constData(), 0);
}

void SaveRecord::putBackLeftEarlier()
{
    const int fd = ::openat(m_folder, kEarlierRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray text = readAll(fd);
    ::close(fd);
    QList<EarlierEntry> entries;
    QSet<QByteArray> dropped;
    QSet<QByteArray> begun;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> word = line.split(' ');
        if (word[0] == "k" && word.size() == 8)
            entries.append({word[1] + ' ' + word[2], QByteArray::fromHex(word[3]),
                            QByteArray::fromHex(word[4]), word[5] + ' ' + word[6],
                            QByteArray::fromHex(word[7])});
        else if (word[0] == "d" && word.size() == 2)
            dropped.insert(QByteArray::fromHex(word[1]));
        else if (word[0] == "c" && word.size() == 2)
            begun.insert(QByteArray::fromHex(word[1]));
    }
    for (const EarlierEntry& entry : std::as_const(entries))
        begun.remove(entry.copy);
    for (const QByteArray& copy : std::as_const(begun)) {
        if (copy.startsWith(kEarlierPrefix) && !copy.contains('/'))
            ::unlinkat(m_folder, copy.constData(), 0);
    }
    QList<EarlierEntry> kept;
    for (const EarlierEntry& entry : entries) {
        // Only our own copies, never a path the record was made to name.
        if (!entry.copy.startsWith(kEarlierPrefix) || entry.copy.contains('/'))
            continue;
        if (dropped.contains(entry.copy) || putBackLeft(m_folder, entry) == PutBack::Done)
            ::unlinkat(m_folder, entry.copy.constData(), 0);
        else
            kept.append(entry);
    }
    if (kept.size() > kMostUnreachable) {
        for (const EarlierEntry& entry : kept.first(kept.size() - kMostUnreachable))
            ::unlinkat(m_folder, entry.copy.constData(), 0);
        kept = kept.sliced(kept.size() - kMostUnreachable);
    }
    if (kept.isEmpty()) {
        ::unlinkat(m_folder, kEarlierRecordName, 0);
        return;
    }
    QByteArray rewritten;
    for (const EarlierEntry& entry : kept)
        rewritten += earlierLine(entry) + '\n';
    const int out = ::openat(m_folder, kEarlierRecordRewrite,
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    const bool written =
        ::write(out, rewritten.constData(), size_t(rewritten.size())) == rewritten.size() &&
        ::fsync(out) == 0;
    if (::close(out) == 0 && written)
        ::renameat(m_folder, kEarlierRecordRewrite, m_folder, kEarlierRecordName);
    else
        ::unlinkat(m_folder, kEarlierRecordRewrite, 0);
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
            m_record->intend(folder, m_folder, name, fd);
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
