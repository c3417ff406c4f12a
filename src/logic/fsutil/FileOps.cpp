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

#include <algorithm>
#include <cerrno>

using namespace velloran;

namespace {
// A write that failed: access denied there means the folder refuses new files.
// EPERM is no such answer: FAT through FUSE gives it for a full drive too.
Unexpected<Failure> writeFailure(const OsError& error)
{
    Failure failure = Failure::of(error, FileCall::Write);
    if (error.code() == EACCES)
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

// The characters of `name` that FAT, exFAT and NTFS as Windows uses it refuse.
QString charactersDrivesRefuse(const QString& name)
{
    QString found;
    for (const QChar c : name) {
        if ((c.unicode() < 0x20 || QStringView(u":*?\"<>|\\").contains(c)) && !found.contains(c))
            found += c;
    }
    return found;
}

// The device name Windows keeps that `name` stands for, with or without an
// extension: CON, PRN, AUX, NUL, COM1-9, LPT1-9.
QString reservedDeviceName(const QString& name)
{
    QString stem = name.section(u'.', 0, 0).toUpper();
    while (stem.endsWith(u' '))
        stem.chop(1);
    static const QStringList plain{"CON", "PRN", "AUX", "NUL"};
    if (plain.contains(stem))
        return stem;
    if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
        stem[3] >= u'1' && stem[3] <= u'9')
        return stem;
    return {};
}

// The finished file could not take its name. Drives refuse a name in their
// own ways (exFAT's driver says it does not exist, FAT's that it is not
// permitted, NTFS's that it is invalid); when the name holds what such drives
// refuse, the reason names it. Otherwise the error may as well come from the
// file's closing (a full drive), so it keeps the system's words.
Unexpected<Failure> nameRefusal(const OsError& error, const QString& destination)
{
    const FailureKind kind = error.kind();
    if (kind != FailureKind::Missing && kind != FailureKind::NoPermission &&
        kind != FailureKind::NameNotAllowed)
        return writeFailure(error);
    const QString name = GetFileName(destination);
    // A name with control characters is not shown: it would break the line.
    const bool printable = std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
    });
    const QString refused =
        printable ? QStringLiteral("the drive does not allow the name \"%1\"").arg(name)
                  : QStringLiteral("the drive does not allow its name");
    QString words;
    if (const QString device = reservedDeviceName(name); !device.isEmpty()) {
        words = refused + QStringLiteral(": %1 is the name of a device on Windows").arg(device);
    } else if (const QString characters = charactersDrivesRefuse(name); !characters.isEmpty()) {
        QStringList shown;
        for (const QChar c : characters)
            shown << (c.unicode() < 0x20 ? QStringLiteral("a control character")
                                         : QStringLiteral("\"%1\"").arg(c));
        shown.removeDuplicates();
        words = refused + QStringLiteral(" because of ") + shown.join(QStringLiteral(" and "));
    } else if (kind == FailureKind::NameNotAllowed) {
        words = refused;
    } else {
        return writeFailure(error);
    }
    return Unexpected{Failure::because(FailureKind::NameNotAllowed, words, error)};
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
    // A source on a drive pulled out keeps the drive's error as its cause.
    if (const FileStatus status = pathStatus(s); !status.exists() || status.isFolder())
        return Unexpected{Failure::because(FailureKind::SourceMissing, {}, status.error)};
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
    const Expected<bool> writable = replacing ? mayWrite(destination) : Expected<bool>(true);
    if (!writable)
        return writeFailure(writable.error().system);
    if (replacing && (target.readOnly || !*writable))
        return refused(FailureKind::ReadOnlyFile);

    FileHandle in = FileHandle::openForReading(source);
    if (!in.isOpen())
        return Unexpected{Failure::because(FailureKind::SourceMissing, {}, in.error().system)};
    const FileStatus opened = in.status();
    if (!opened.exists())
        return Unexpected{Failure::because(FailureKind::SourceMissing, {}, opened.error)};
    if (opened.kind != FileKind::File)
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
        if (Expected<void> named = out.replace(QFileInfo(destination).fileName()); !named)
            return nameRefusal(named.error().system, destination);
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
