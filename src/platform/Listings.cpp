#include "platform/Listings.h"

#include "platform/Expected.h"
#include "platform/FileStatus.h"
#include "platform/RuntimeError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>

using namespace velloran;

namespace {
QString lastComponent(const QString& path)
{
    const QString trimmed = velloran::withoutTrailingSeparators(path);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

int attributesOf(const FileStatus& target, bool isLink, QStringView name)
{
    int attributes = 0;
    if (target.isFolder()) {
        attributes |= Attr::Directory;
    } else {
        attributes |= Attr::Archive;
        if (target.readOnly)
            attributes |= Attr::ReadOnly;
    }
    if (name.startsWith(u'.') && name != u"." && name != u"..")
        attributes |= Attr::Hidden;
    if (isLink)
        attributes |= Attr::ReparsePoint;
    return attributes;
}

[[noreturn]] void raiseFor(const OsError& error, bool missingIsFile)
{
    throw RuntimeError(velloran::errorNumberFor(error, velloran::FileCall::Access, missingIsFile));
}

// The attribute value of `name` in the folder `dirFd` (AT_FDCWD for a path),
// or the error when it has none. A link's attributes are its target's, plus
// the reparse point; a dangling link counts as a file. A named pipe, socket or
// device (or a link to one) is no file to a listing: opening one would block
// the program.
Expected<int> attributesAt(int dirFd, const char* name, QStringView leaf, bool forListing = false)
{
    const FileStatus link = statusAt(dirFd, name, false);
    if (!link.exists())
        return Unexpected{Failure::of(link.error)};
    const bool isLink = link.kind == FileKind::Link;
    FileStatus target = isLink ? statusAt(dirFd, name, true) : link;
    if (!target.exists())
        target = link;
    if (forListing && target.kind == FileKind::Special)
        return Unexpected{Failure::because(FailureKind::NotAFile, {})};
    return attributesOf(target, isLink, leaf);
}

// The attribute value, or -1 when there is none.
int attributesOrNone(const Expected<int>& attributes)
{
    return attributes ? *attributes : -1;
}

bool sortsBefore(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool hasWildcard(QStringView pattern)
{
    return pattern.contains(u'*') || pattern.contains(u'?');
}
} // namespace

Expected<bool> velloran::listsName(const QString& folder, const QString& name)
{
    DIR* listing = ::opendir(encodePath(folder).constData());
    if (!listing)
        return Unexpected{Failure::of(OsError::last())};
    const QByteArray wanted = encodePath(name);
    bool found = false;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (wanted == entry->d_name) {
            found = true;
            break;
        }
    }
    const OsError error = found ? OsError() : OsError::last();
    ::closedir(listing);
    if (error.failed())
        return Unexpected{Failure::of(error)};
    return found;
}

int GetAttr(const QString& path)
{
    if (path.isEmpty())
        throw RuntimeError(ErrorNumber::FileNotFound);
    const auto attributes =
        attributesAt(AT_FDCWD, encodePath(path).constData(), lastComponent(path));
    if (attributes)
        return *attributes;
    // A missing name in an existing folder is a missing file, else a missing path.
    const QString parent = path.left(std::max<qsizetype>(1, path.lastIndexOf(u'/')));
    raiseFor(attributes.error().system, !path.contains(u'/') || pathStatus(parent).exists());
}

bool velloran::isReadOnly(const QString& path)
{
    return pathStatus(path).readOnly;
}

bool velloran::wildcardMatch(QStringView pattern, QStringView name)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // Iterative glob with one backtrack point for the last "*".
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

namespace {
// Every entry of a folder with its type as the listing tells it (DT_UNKNOWN
// when it does not) and its attributes (-1 for none), read only when asked
// for; errno set when the folder cannot be opened.
template <typename Visit> bool forEachEntry(const QString& folder, Visit visit)
{
    const QByteArray nativeFolder = encodePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        const QString name = QFile::decodeName(raw);
        visit(name, entry->d_type, [dirFd, raw, &name]() {
            return attributesOrNone(attributesAt(dirFd, raw, name, true));
        });
    }
    ::closedir(dir);
    return true;
}

bool admitted(int attributes, int mask)
{
    if (attributes < 0)
        return false;
    if ((attributes & Attr::Directory) && !(mask & Attr::Directory))
        return false;
    if ((attributes & Attr::Hidden) && !(mask & Attr::Hidden))
        return false;
    if ((attributes & Attr::System) && !(mask & Attr::System))
        return false;
    return true;
}
} // namespace

QStringList velloran::listDirectory(const QString& folder, const QString& pattern,
                                    int attributeMask)
{
    return namesOf(listDirectoryEntries(folder, pattern, attributeMask));
}

QStringList velloran::namesOf(const QList<DirectoryEntry>& entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const DirectoryEntry& entry : entries)
        names << entry.name;
    return names;
}

QList<DirectoryEntry> velloran::listDirectoryEntries(const QString& folder, const QString& pattern,
                                                     int attributeMask)
{
    QList<DirectoryEntry> entries;
    if (!hasWildcard(pattern)) {
        // A plain name needs no listing: one status read answers it. Without
        // an exception for a missing name, which costs a start-up its unwinder.
        QString path = folder;
        if (!path.isEmpty() && !path.endsWith(u'/'))
            path += u'/';
        path += pattern;
        const int attributes =
            path.isEmpty() ? -1
                           : attributesOrNone(attributesAt(AT_FDCWD, encodePath(path).constData(),
                                                           lastComponent(path), true));
        if (admitted(attributes, attributeMask))
            entries.append({pattern, attributes});
        return entries;
    }
    forEachEntry(folder, [&](const QString& name, unsigned char, auto attributesOfEntry) {
        if (!wildcardMatch(pattern, name))
            return;
        const int attributes = attributesOfEntry();
        if (admitted(attributes, attributeMask))
            entries.append({name, attributes});
    });
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return sortsBefore(a.name, b.name);
    });
    return entries;
}

std::optional<FolderId> velloran::folderId(const QString& path)
{
    const FileStatus status = pathStatus(path);
    if (!status.isFolder())
        return std::nullopt;
    return status.id;
}

QStringList velloran::subFolderNames(const QString& folder)
{
    QStringList names;
    const bool opened =
        forEachEntry(folder, [&](const QString& name, unsigned char type, auto attributesOfEntry) {
            // The listing's own type spares a status read, except for links.
            if (type == DT_DIR) {
                names << name;
            } else if (type == DT_LNK || type == DT_UNKNOWN) {
                const int attributes = attributesOfEntry();
                if (attributes >= 0 && (attributes & Attr::Directory))
                    names << name;
            }
        });
    if (!opened)
        raiseFor(OsError::last(), false);
    std::sort(names.begin(), names.end(), sortsBefore);
    return names;
}
