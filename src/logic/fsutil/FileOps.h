#pragma once

#include <QByteArray>
#include <QString>

namespace velloran {
class EventPass;

enum class CopyOutcome
{
    Copied,
    BlankArgument,
    SourceMissing,       // no readable source file
    TargetFolderMissing, // the destination's folder does not exist
    TargetReadOnly,      // an existing destination this user may not write is left as it was
    FolderNotWritable,   // no permission to make a file in the destination's folder
    DiskFull,            // the destination's disk (or quota) is full
    SourceNotRegular,    // the source is a pipe, socket or device: never opened for reading
    WriteFailed,         // reading, writing or replacing failed otherwise
};

// The copy of CopyFileChecked, telling what happened.
CopyOutcome copyFileWithOutcome(const QString& source, const QString& destination);
} // namespace velloran

bool FileExists(const QString& path);
bool FolderExists(const QString& path);
// An existing file (not a folder) whose status can be read; no globbing.
bool PathExists(const QString& path);

// Deletes a file, with a forced second attempt, after one pass of window
// events when given them; never reports.
void KillFile(const QString& path, velloran::EventPass* events = nullptr);
// Forced deletion (read-only files too); throws RuntimeError.
void FsoDeleteFile(const QString& path);

// Copies when the source exists and the destination's folder exists; never reports.
void CopyFileChecked(const QString& source, const QString& destination);
// Copies over an existing destination through a temporary file in the
// destination's folder, flushed to disk before it replaces the destination, so
// a failed copy or a power cut leaves the earlier file whole. A destination
// that is a symbolic link stays one: the file it points to gets the copy.
velloran::CopyOutcome FsoCopyFile(const QString& source, const QString& destination);

// Writes the bytes at the start of the file, creating it when missing and
// never shortening it. Throws RuntimeError.
void WriteBytesToFile(const QByteArray& bytes, const QString& path);
