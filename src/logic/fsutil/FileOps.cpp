#include "logic/fsutil/FileOps.h"

#include "logic/fsutil/PathFunctions.h"
#include "platform/EventPass.h"
#include "platform/FileChanges.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/Listings.h"
#include "platform/RuntimeError.h"
#include "platform/TemporaryFile.h"

#include <QFileInfo>

using namespace velloran;

namespace {
// A write that failed: no permission there means the folder refuses new files.
Unexpected<Failure> writeFailure(const OsError& error)
{
    Failure failure = Failure::of(error, FileCall::Write);
    if (failure.kind == FailureKind::NoPermission)
        failure.kind = FailureKind::FolderNotWritable;
    return Unexpected{failure};
}

Unexpected<Failure> refused(FailureKind kind)
{
    return Unexpected{Failure::because(kind, {})};
}

// Links followed at most, as the kernel counts them.
constexpr int kMostLinks = 40;

// The name a save writes to: the path itself, or, for the user's own link in
// a folder only the user may change, the file it leads to. Another user's
// link, or one where others could have planted it, is never followed: it
// could aim the result at any file this user may write.
Expected<void> followOwnLinks(QString& destination)
{
    for (int hops = 0;; ++hops) {
        const FileStatus link = linkStatus(destination);
        if (link.kind != FileKind::Link)
            return {};
        if (link.owner != currentUserId())
            return refused(FailureKind::ForeignLink);
        const FileStatus folder = pathStatus(GetFolderPart(destination));
        const uint user = currentUserId();
        if ((folder.owner != user && folder.owner != 0) ||
            (folder.mode & (Permission::GroupWrite | Permission::OthersWrite)))
            return refused(FailureKind::LinkInSharedFolder);
        if (hops == kMostLinks)
            return Unexpected{Failure::of(OsError(ELOOP))};
        const QString target = QFileInfo(destination).symLinkTarget();
        if (target.isEmpty())
            return Unexpected{Failure::of(OsError::last())};
        destination = target;
    }
}

// The characters FAT and exFAT drives refuse in a name.
bool hasCharactersDrivesRefuse(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u":*?\"<>|\\").contains(c))
            return true;
    }
    return false;
}

// Drives say in their own ways that they refuse a name: exFAT's driver that
// the file does not exist, FAT's that it is not permitted. When a file with a
// plain name could just be made in the same folder, the name is the cause.
Expected<void> nameRefusal(Expected<void> named, const QString& destination)
{
    if (named)
        return named;
    switch (named.error().kind) {
    case FailureKind::Missing:
    case FailureKind::NoPermission:
    case FailureKind::NameNotAllowed:
        if (hasCharactersDrivesRefuse(GetFileName(destination)))
            return Unexpected{Failure::of(OsError::nameNotAllowed(), FileCall::Write)};
        return named;
    default:
        return named;
    }
}

Unexpected<Failure> notWrittenOver(const QString& why)
{
    return Unexpected{Failure::because(
        FailureKind::Unsafe,
        QStringLiteral("the folder takes no new files, and the earlier file there %1, so it "
                       "is not written over")
            .arg(why))};
}

// For a folder that refuses new files: the copy goes over the writable file
// there, if the drive has room for it; the file is cut to the copy's length.
// The earlier file is kept in the work folder until the copy is complete, so
// that a failed write, a kill or a crash leaves one of the two whole.
Expected<void> writeInPlace(FileHandle& in, const QString& destination, qint64 destinationSize,
                            SaveRecord* record)
{
    // Nowhere to keep the earlier file: it is not risked.
    if (!record)
        return refused(FailureKind::FolderNotWritable);
    const qint64 size = in.status().size;
    const std::optional<qint64> room = freeSpace(GetFolderPart(destination));
    if (room && *room < size - destinationSize)
        return writeFailure(OsError::diskFull());
    FileHandle out = FileHandle::openExisting(destination);
    // A second descriptor, to put the earlier file back should closing report a failed write.
    FileHandle again = FileHandle::openExisting(destination);
    if (!out.isOpen() || !again.isOpen())
        return writeFailure(out.isOpen() ? again.error().system : out.error().system);
    const FileStatus file = out.status();
    if (again.status().id != file.id)
        return writeFailure(OsError(ENOENT));
    // Its other names may be anyone's, in any folder: they would change too.
    if (file.links > 1)
        return notWrittenOver(QStringLiteral("has other names (hard links)"));
    if (file.owner != currentUserId())
        return notWrittenOver(QStringLiteral("is not yours"));
    const Expected<QByteArray> kept = record->keepEarlier(out, destination);
    if (!kept)
        return Unexpected{kept.error()};
    // A full drive then stops the write before it starts.
    Expected<void> written = out.reserve(size);
    if (written)
        written = out.copyFrom(in);
    if (written)
        written = out.endHere();
    if (written)
        written = out.flushToDisk();
    // Some drives (FUSE ones) tell of a failed write only at close.
    if (written)
        written = out.close();
    if (!written) {
        // Put back now; should that fail, the record has the next start do it.
        (void)record->putBackEarlier(*kept, again);
        return writeFailure(written.error().system);
    }
    record->dropEarlier(*kept);
    return {};
}

[[noreturn]] void raiseWriteError(const Failure& failure)
{
    throw RuntimeError(velloran::errorNumberFor(failure.system, velloran::FileCall::Write));
}
} // namespace

bool FileExists(const QString& path)
{
    return pathStatus(path).exists();
}

bool FolderExists(const QString& path)
{
    return pathStatus(path).isFolder();
}

bool PathExists(const QString& path)
{
    const FileStatus status = pathStatus(path);
    return status.exists() && !status.isFolder();
}

void KillFile(const QString& path, EventPass* events)
{
    if (events)
        events->run();
    // A read-only file resists the plain delete, as on Windows; the forced
    // second attempt removes it.
    if (!isReadOnly(path) && removeFile(path))
        return;
    try {
        FsoDeleteFile(path);
    } catch (const RuntimeError&) {
    }
}

void FsoDeleteFile(const QString& path)
{
    if (pathStatus(path).isFolder())
        throw RuntimeError(ErrorNumber::FileNotFound);
    if (const Expected<void> removed = removeFile(path); !removed)
        throw RuntimeError(
            velloran::errorNumberFor(removed.error().system, velloran::FileCall::Access, true));
}

void CopyFileChecked(const QString& source, const QString& destination)
{
    (void)velloran::copyFile(source, destination); // silent by design
}

Expected<void> velloran::copyFile(const QString& source, const QString& destination,
                                  SaveRecord* record)
{
    if (source.trimmed().isEmpty() || destination.trimmed().isEmpty())
        return refused(FailureKind::BlankArgument);
    const QString s = RemoveDoubleBackslashes(source);
    const QString d = RemoveDoubleBackslashes(destination);
    if (!PathExists(s))
        return refused(FailureKind::SourceMissing);
    const FileStatus folder = pathStatus(GetFolderPart(d));
    if (!folder.isFolder()) {
        // A drive pulled out or failing is no missing folder.
        if (folder.exists() || folder.error.kind() == FailureKind::Missing)
            return refused(FailureKind::FolderMissing);
        return writeFailure(folder.error);
    }
    return FsoCopyFile(s, d, record);
}

Expected<void> FsoCopyFile(const QString& source, const QString& requested, SaveRecord* record)
{
    // The user's own link stays a link: the file it points to is the one replaced.
    QString destination = requested;
    if (Expected<void> followed = followOwnLinks(destination); !followed)
        return followed;
    const QString folder = GetFolderPart(destination);
    const FileStatus target = pathStatus(destination);
    const bool replacing = target.exists();
    if (replacing && target.kind != FileKind::File)
        return refused(FailureKind::NotAFile);
    if (!replacing && destination != requested && !FolderExists(folder))
        return refused(FailureKind::BrokenLink);
    // Renaming over a file needs only the folder's permission: ask whether this
    // user may write the file itself, and keep the owner's bit for root too.
    if (replacing && (target.readOnly || !mayWrite(destination)))
        return refused(FailureKind::ReadOnlyFile);

    FileHandle in = FileHandle::openForReading(source);
    if (!in.isOpen())
        return Unexpected{Failure::because(FailureKind::SourceMissing, {}, in.error().system)};
    if (in.status().kind != FileKind::File)
        return refused(FailureKind::SourceNotRegular);

    // Write beside the destination, then put it in place: a failed copy leaves
    // the earlier file whole and nothing of ours behind, and so does a crash
    // once the next run has cleared what the record says it left.
    TemporaryFile out(folder, record);
    if (!out.file().isOpen() && replacing && out.error().kind == FailureKind::NoPermission)
        return writeInPlace(in, destination, target.size, record);
    Expected<void> written =
        out.file().isOpen() ? out.file().copyFrom(in) : Unexpected{out.error()};
    if (written) {
        // Drives without permissions (FAT through FUSE) refuse to set them; the
        // file is no less whole for it.
        (void)out.file().setMode(replacing ? target.mode : newFileMode());
        // Whatever took the name since it was checked is replaced, never followed.
        written = nameRefusal(out.replace(QFileInfo(destination).fileName()), destination);
    }
    if (!written)
        return writeFailure(written.error().system);
    return {};
}

void WriteBytesToFile(const QByteArray& bytes, const QString& path)
{
    if (path.isEmpty())
        throw RuntimeError(ErrorNumber::BadFileNameOrNumber);
    if (isReadOnly(path))
        throw RuntimeError(ErrorNumber::PathFileAccessError);
    FileHandle file = FileHandle::openForWriting(path);
    if (!file.isOpen())
        raiseWriteError(file.error());
    if (const Expected<void> written = file.write(bytes); !written)
        raiseWriteError(written.error());
    if (const Expected<void> closed = file.close(); !closed)
        raiseWriteError(closed.error());
}
