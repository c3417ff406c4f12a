#pragma once

#include "platform/Expected.h"
#include "platform/FileStatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velloran {

// An open file or folder, closed when it goes.
class FileHandle final
{
public:
    // Opens a file to read it, without waiting: a named pipe would otherwise
    // block the program for good. Only a regular file is then read normally.
    static FileHandle openForReading(const QString& path);
    // Opens a file to write it from its start, making it (mode 0666 less the
    // umask) when it is missing.
    static FileHandle openForWriting(const QString& path);
    // Opens an existing file to write it from its start; never makes one, and
    // never follows a link at the name.
    static FileHandle openExisting(const QString& path);
    // Opens a folder itself, never through a symbolic link, so that what is
    // judged afterwards is what was opened, not what the name points to later.
    static FileHandle openFolder(const QString& path);

    // Nothing open.
    FileHandle() = default;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return m_fd >= 0; }
    // -1 when it is not open.
    int descriptor() const { return m_fd; }
    // Why it could not be opened.
    Failure error() const { return Failure::of(m_error); }
    FileStatus status() const;

    Expected<void> write(QByteArrayView bytes);
    // Writes everything `source` has left to read.
    Expected<void> copyFrom(FileHandle& source);
    Expected<void> setMode(uint mode);
    // Cuts the file where the writing stands: what an earlier, longer content
    // left after it goes.
    Expected<void> endHere();
    // Sets aside room for `bytes` without changing the file's length, so that
    // a full drive stops a write before it starts. Works where the drive
    // cannot (and then says nothing).
    Expected<void> reserve(qint64 bytes);
    // Returns once the content is on the disk.
    Expected<void> flushToDisk();
    Expected<void> close();

private:
    friend class TemporaryFile;
    explicit FileHandle(int fd);
    void release();
    Expected<void> writeAll(const char* data, qsizetype size);

    int m_fd = -1;
    OsError m_error;
};

} // namespace velloran
