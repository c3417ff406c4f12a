#include "platform/FolderSafety.h"

#include "platform/Listings.h"

#include <climits>
#include <QByteArrayList>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
// More links than this on one path is a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

Expected<void> unsafe(const QByteArray& folder, const char* why)
{
    return Unexpected{Failure::because(
        FailureKind::Unsafe,
        QStringLiteral("\"%1\" %2")
            .arg(QFile::decodeName(folder.isEmpty() ? "/" : folder), QLatin1String(why)))};
}

// A status or link that could not be read, with the system's reason: `what`
// with %1 for the path.
Expected<void> unreadable(const char* what, const QByteArray& path = {})
{
    const OsError error = OsError::last();
    const QString words = QString::fromLatin1(what);
    return Unexpected{Failure::because(
        error.kind(), path.isEmpty() ? words : words.arg(QFile::decodeName(path)), error)};
}

// A folder on the way, by its status.
Expected<void> checkFolder(const QByteArray& folder, const struct stat& info)
{
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return unsafe(folder, "above it belongs to another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        return unsafe(folder, "above it may be changed by other users");
    return {};
}

QByteArrayList componentsOf(const QByteArray& path)
{
    QByteArrayList parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}
} // namespace

Expected<void> velloran::checkFoldersAbove(const QString& path)
{
    // The names still to walk, and the real folder reached so far ("" is the
    // root). The walk is the kernel's own, so a link cannot lead around it.
    QByteArrayList pending = componentsOf(encodePath(path));
    if (pending.isEmpty())
        return {};
    pending.removeLast(); // the folder itself is its maker's to check
    QByteArray current;
    int links = 0;
    struct stat info = {};
    if (::stat("/", &info) != 0)
        return unreadable("the root folder cannot be read");
    if (Expected<void> root = checkFolder(current, info); !root)
        return root;
    // The folder that holds the next name.
    struct stat holder = info;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name == ".")
            continue;
        if (name == "..") {
            current.truncate(qMax<qsizetype>(0, current.lastIndexOf('/')));
            if (::stat(current.isEmpty() ? "/" : current.constData(), &holder) != 0)
                return unreadable("\"%1\" above it cannot be read", current);
            continue;
        }
        const QByteArray next = current + '/' + name;
        if (::lstat(next.constData(), &info) != 0)
            return unreadable("\"%1\" above it cannot be read", next);
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks)
                return unsafe(next, "above it leads round in a loop of links");
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(next.constData(), target.data(), target.size());
            if (length <= 0 || length >= target.size())
                return unreadable("the link \"%1\" above it cannot be read", next);
            target.truncate(length);
            // In a folder others may write (a sticky one, as checked already),
            // the link's owner may put another in its place at any time.
            if (info.st_uid != 0 && info.st_uid != ::geteuid() &&
                (holder.st_mode & (S_IWGRP | S_IWOTH)))
                return unsafe(next, "above it is a link of another user's in a folder that "
                                    "others may change");
            // What it names is walked like the rest.
            pending = componentsOf(target) + pending;
            if (target.startsWith('/')) {
                current.clear();
                if (::stat("/", &holder) != 0)
                    return unreadable("the root folder cannot be read");
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return unsafe(next, "above it is not a folder");
        if (Expected<void> safe = checkFolder(next, info); !safe)
            return safe;
        current = next;
        holder = info;
    }
    return {};
}
