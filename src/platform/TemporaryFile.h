#pragma once

#include "platform/FileHandle.h"
#include "platform/OsError.h"

#include <QByteArray>
#include <QString>

namespace velloran {

// The record, in the work folder, of the named temporary files saves make
// beside their results: each is written down before it is made, with its
// identity once it exists, and crossed out when it is gone. What a crash left
// can then be removed, and only that: nothing is ever deleted for its name.
class SaveRecord final
{
public:
    // Kept in the open folder `workFolderFd`, which must stay open while the
    // record is used.
    explicit SaveRecord(int workFolderFd);

    // Before `name` is made in the open folder `folderFd` (whose path is
    // `folderPath`, to find it again after a crash); with the identity of the
    // open file `madeFd` when it exists already, unnamed, and takes the name.
    void intend(int folderFd, const QByteArray& folderPath, const QByteArray& name,
                int madeFd = -1);
    // Once made: the file's identity.
    void made(int folderFd, const QByteArray& name, int fd);
    // The file has its final name or was removed.
    void gone(int folderFd, const QByteArray& name);

    // Removes each recorded file that is still the one that was made (same
    // folder, same name, same device and inode), and forgets it. Records of
    // folders that cannot be reached now (a drive taken out) are kept for
    // later. Only for the one who holds the work folder's lock.
    // Also puts back each earlier file whose in-place writing never completed.
    void removeLeftovers();

    // Before the open file `file`, at `path`, is written over in place: a
    // copy of it in the work folder, on the disk and written down, so that
    // the next start puts it back if the writing never completes. Gives the
    // copy's name; DiskFull when the work folder has no room for it.
    Expected<QByteArray> keepEarlier(const FileHandle& file, const QString& path);
    // The writing failed: the copy goes back over `file`, then away.
    Expected<void> putBackEarlier(const QByteArray& copy, const FileHandle& file);
    // The new content is on the disk: the copy is no longer needed.
    void dropEarlier(const QByteArray& copy);

private:
    void append(const QByteArray& line);
    // One line at the end of the record file `record`; synced when `toDisk`.
    void appendTo(const char* record, const QByteArray& line, bool toDisk);
    void appendEarlier(const QByteArray& line);
    void putBackLeftEarlier();

    int m_folder;
};

// A new file in a folder, open to write, that takes its final name only when
// complete. Where the drive offers it, the file has no name until then, so a
// crash leaves nothing behind; elsewhere it has a hidden name, ".velloran-"
// and six characters, written in `record` before it is made. Removed when it
// goes unless it replaced another. The folder is opened once; the file and
// its final name are reached through it.
class TemporaryFile final
{
public:
    explicit TemporaryFile(const QString& folder, SaveRecord* record = nullptr);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Why it could not be made.
    Failure error() const { return m_file.error(); }
    FileHandle& file() { return m_file; }
    // The folder it lies in, as opened.
    const FileHandle& folder() const { return m_folderHandle; }
    // Flushes it to the disk, closes it and puts it at `name` in its folder,
    // over any file there (a link there is replaced, never followed): a power
    // cut leaves the earlier file or the new one, whole.
    Expected<void> replace(const QString& name);

private:
    // Gives the unnamed file `fd` a hidden name of its own.
    Expected<void> nameIt(int fd);
    int openNamed();

    QByteArray m_folder;
    FileHandle m_folderHandle;
    SaveRecord* m_record;
    QByteArray m_name; // empty while it has no name
    FileHandle m_file;
    bool m_replaced = false;
};

} // namespace velloran
