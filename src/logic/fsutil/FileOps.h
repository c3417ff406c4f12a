#pragma once

#include "platform/Expected.h"
#include "platform/TemporaryFile.h"

#include <QByteArray>
#include <QString>

namespace velloran {
class EventPass;

// The copy of CopyFileChecked, telling why it failed. The kinds it gives of
// its own: BlankArgument, SourceMissing (no readable source file),
// SourceNotRegular (a pipe, socket or device: never opened for reading),
// FolderMissing (the destination's folder), ReadOnlyFile (an existing
// destination this user may not write, left as it was), FolderNotWritable,
// NotAFile (a folder, pipe or device has the destination's name), BrokenLink
// (a link into a folder that does not exist), ForeignLink and
// LinkInSharedFolder (a link it will not follow); else the system's.
Expected<void> copyFile(const QString& source, const QString& destination,
                        SaveRecord* record = nullptr);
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
// that is the user's own link, in a folder nobody else may change, stays one:
// the file it points to gets the copy. Any other link is never followed.
// Where the folder refuses a new file but the file there may be written, the
// copy is written over it in place, while `record` keeps the earlier file in
// the work folder: never without a record, nor over a file that has other
// names (hard links) or is not the user's (Unsafe). `record` gets the named
// temporary file, before it is made.
velloran::Expected<void> FsoCopyFile(const QString& source, const QString& destination,
                                     velloran::SaveRecord* record = nullptr);

// Writes the bytes at the start of the file, creating it when missing and
// never shortening it. Throws RuntimeError.
void WriteBytesToFile(const QByteArray& bytes, const QString& path);
