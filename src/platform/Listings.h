#pragma once

#include "platform/Expected.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"

#include <optional>
#include <QString>
#include <QStringList>

namespace velloran {

// Windows file attribute values, computed from Linux facts so the whole-value
// comparisons of the scans (34, 22, 1046) keep their meaning.
namespace Attr {
inline constexpr int Normal = 0;
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int ReparsePoint = 1024;
} // namespace Attr

// True when the owner may not write the file: copying over it or deleting it
// without force must fail even for root.
bool isReadOnly(const QString& path);

// A directory listing as the Windows one: names in `folder` matching `pattern`
// ("*" and "?" without regard to letter case, "*.*" every name) whose
// attributes the mask admits (hidden 2, system 4, folders 16; normal files
// always), sorted by name ignoring letter case. "." and ".." are never listed.
QStringList listDirectory(const QString& folder, const QString& pattern, int attributeMask);

struct DirectoryEntry
{
    QString name;
    int attributes; // as GetAttr gives them
};

// The same listing with each name's attribute value, read with the listing.
QList<DirectoryEntry> listDirectoryEntries(const QString& folder, const QString& pattern,
                                           int attributeMask);
// The entries' names, in their order.
QStringList namesOf(const QList<DirectoryEntry>& entries);

// Whether the folder's listing holds an entry spelled exactly `name`.
Expected<bool> listsName(const QString& folder, const QString& name);

// Subfolder names, in listing order. Throws RuntimeError 70 (permission
// denied) or 76 (path not found) when the folder cannot be read.
QStringList subFolderNames(const QString& folder);

bool wildcardMatch(QStringView pattern, QStringView name);

// A folder's identity, the same whatever name or link leads to it. Nothing
// when the path is no folder or cannot be read.
using FolderId = FileId;
std::optional<FolderId> folderId(const QString& path);

} // namespace velloran

// The attribute value of a path. Throws RuntimeError 53 (missing file) or 76
// (missing folder on the way) when it has none.
int GetAttr(const QString& path);
