#pragma once

#include "platform/OsError.h"

#include <QPair>
#include <QString>

namespace velloran {

enum class FileKind
{
    None,    // the path has no status: see `error`
    File,    // a regular file
    Folder,  // a folder
    Link,    // a symbolic link, read as itself (or dangling)
    Special, // a named pipe, socket or device
};

// A file's identity on its drive, the same whatever name or link leads to it:
// device and inode.
using FileId = QPair<quint64, quint64>;

// Permission bits of FileStatus::mode.
namespace Permission {
inline constexpr uint OwnerWrite = 0200;
inline constexpr uint GroupWrite = 0020;
inline constexpr uint OthersWrite = 0002;
inline constexpr uint GroupAll = 0070;
inline constexpr uint OthersAll = 0007;
} // namespace Permission

// One status read of a path: every existence test, attribute and identity
// comes from it.
struct FileStatus final
{
    FileKind kind = FileKind::None;
    // A file whose owner may not write it; a folder never is.
    bool readOnly = false;
    FileId id;
    qint64 size = 0;
    uint owner = 0;
    quint64 links = 0; // names the file has (hard links)
    uint mode = 0;     // the permission bits, 07777
    OsError error;     // why there is no status, when kind is None

    bool exists() const { return kind != FileKind::None; }
    bool isFolder() const { return kind == FileKind::Folder; }
};

// The status of what the path leads to, through any links. None for an empty
// path.
FileStatus pathStatus(const QString& path);
// The status of the path itself: a link is a link.
FileStatus linkStatus(const QString& path);
// The status of `name` in the open folder `folderFd`, for listings: through
// links when `followLinks`.
FileStatus statusAt(int folderFd, const char* name, bool followLinks);
// The status of an open file.
FileStatus statusOf(int fd);

// The user this program runs as: the owner of the files it makes.
uint currentUserId();

} // namespace velloran
