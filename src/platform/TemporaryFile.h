#pragma once

#include "platform/FileHandle.h"
#include "platform/OsError.h"

#include <QByteArray>
#include <QString>

namespace velloran {

// A new file in a folder, open to write, that takes its final name only when
// complete. Where the drive offers it, the file has no name until then, so a
// crash leaves nothing behind; elsewhere it has a hidden name, ".velloran-"
// and six characters, and is locked while it lives, so that a later save can
// tell a crash's leftover from a file in use. Removed when it goes unless it
// replaced another.
class TemporaryFile final
{
public:
    explicit TemporaryFile(const QString& folder);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Why it could not be made.
    const OsError& error() const { return m_file.error(); }
    FileHandle& file() { return m_file; }
    // Flushes it to the disk, closes it and puts it at `destination`, over
    // any file there: a power cut leaves the earlier file or the new one,
    // whole. `destination` must be in the folder it was made in.
    OsError replace(const QString& destination);

private:
    // Gives the unnamed file `fd` a hidden name of its own.
    OsError nameIt(int fd);

    QByteArray m_folder;
    QByteArray m_path; // empty while it has no name
    FileHandle m_file;
    bool m_replaced = false;
};

// Removes what crashed saves left in `folder`: files with the temporary
// files' hidden names, of this user, that no one holds.
void removeLeftoverTemporaryFiles(const QString& folder);

} // namespace velloran
