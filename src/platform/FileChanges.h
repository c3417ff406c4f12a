#pragma once

#include "platform/Expected.h"
#include "platform/OsError.h"
#include "platform/Paths.h"

#include <optional>
#include <QString>

namespace velloran {

// Removes a file (never a folder). A read-only file goes too: only the
// folder's permission counts.
Expected<void> removeFile(const QString& path);

// Removes an empty folder.
Expected<void> removeFolder(const QString& path);
// Lets the owner run the file, as a program the work folder holds must be.
Expected<void> makeRunnable(const QString& path);

// Makes a folder with `mode`, less the umask.
Expected<void> makeFolder(const QString& path, uint mode);
// Makes the folder and those missing above it (mode 0777 less the umask); an
// existing folder is fine.
Expected<void> makeFolderPath(const QString& path);

// Whether this user may write the file, as the system judges it: root may
// write what the owner's bits refuse. Why not known, when the system could
// not tell.
Expected<bool> mayWrite(const QString& path);

// The permission bits a new file gets: 0666 less the umask.
uint newFileMode();

// The bytes this user may still write on the folder's drive; nothing when the
// drive cannot say.
std::optional<qint64> freeSpace(const QString& folder);

} // namespace velloran
