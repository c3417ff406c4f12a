#pragma once

#include <QString>

namespace velloran {

// What a failure means to the code and the person who have to act on it.
enum class FailureKind
{
    // The system's errors, sorted by the one table of them.
    Missing,            // the file, or a folder on its path, is not there
    AlreadyExists,      // a new name is already taken
    NoPermission,       // this user may not do it
    ReadOnlyDrive,      // the drive is mounted read-only
    DiskFull,           // no room left on the drive, or in the user's quota
    FileTooLarge,       // larger than the drive (or the process) allows one file to be
    DriveGone,          // the drive was removed or is failing
    NameNotAllowed,     // the drive refuses the name
    NameTooLong,        // the name is longer than the drive allows
                        // What the program found itself.
    Unsafe,             // others could change it, or it is not the user's
    BlankArgument,      // a path was left empty
    SourceMissing,      // no readable source file
    SourceNotRegular,   // the source is a pipe, socket or device: never opened for reading
    FolderMissing,      // the destination's folder does not exist
    ReadOnlyFile,       // an existing destination this user may not write is left as it was
    FolderNotWritable,  // no permission to make a file in the destination's folder
    NotAFile,           // a folder, pipe or device has the destination's name
    BrokenLink,         // the destination is a link into a folder that does not exist
    ForeignLink,        // a link of another user's has the destination's name
    LinkInSharedFolder, // a link has the name in a folder other users may change
    TooLarge,           // refused whole before anything was touched
    NoModule,           // a part of the program could not be loaded
    Other,
};

// What a failed file call was doing, where the error alone does not say.
enum class FileCall
{
    // Reading a status or a listing, opening to read, deleting.
    Access,
    // Making a file or writing its content.
    Write,
};

// The error a failed OS call gave, by its errno; none after a call that worked.
// Every sorting of OS errors into kinds and words is here.
class OsError final
{
public:
    OsError() = default;
    explicit OsError(int code) : m_code(code) {}
    // The calling thread's errno, read right after the call that failed.
    static OsError last();
    static OsError diskFull();

    bool failed() const { return m_code != 0; }
    int code() const { return m_code; }
    FailureKind kind() const;
    // Plain English whatever the locale, about the file or folder the call
    // concerned ("it", "there"): to follow "because" or a colon.
    QString words(FileCall call = FileCall::Access) const;
    // The system's own description, in English whatever the locale.
    QString systemText() const;

private:
    int m_code = 0;
};

} // namespace velloran
