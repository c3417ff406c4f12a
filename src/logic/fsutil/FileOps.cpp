#include "logic/fsutil/FileOps.h"

#include "logic/fsutil/PathFunctions.h"
#include "platform/EventPass.h"
#include "platform/FileHandle.h"
#include "platform/Files.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"
#include "platform/TemporaryFile.h"

#include <QFileInfo>

using namespace velloran;

namespace {
CopyOutcome outcomeForWriteError(const OsError& error)
{
    switch (error.kind()) {
    case OsErrorKind::NoPermission:
    case OsErrorKind::ReadOnlyDrive:
        return CopyOutcome::FolderNotWritable;
    case OsErrorKind::DiskFull:
        return CopyOutcome::DiskFull;
    default:
        return CopyOutcome::WriteFailed;
    }
}

// The file a symbolic link points to, through any chain of links; the path
// itself when it is no link.
QString linkTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

[[noreturn]] void raiseWriteError(const OsError& error)
{
    throw RuntimeError(velloran::errorNumberFor(error, velloran::FileCall::Write));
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
    if (!isReadOnly(path) && !removeFile(path).failed())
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
    if (const OsError error = removeFile(path); error.failed())
        throw RuntimeError(velloran::errorNumberFor(error, velloran::FileCall::Access, true));
}

void CopyFileChecked(const QString& source, const QString& destination)
{
    copyFileWithOutcome(source, destination);
}

CopyOutcome velloran::copyFileWithOutcome(const QString& source, const QString& destination)
{
    if (source.trimmed().isEmpty() || destination.trimmed().isEmpty())
        return CopyOutcome::BlankArgument;
    const QString s = RemoveDoubleBackslashes(source);
    const QString d = RemoveDoubleBackslashes(destination);
    if (!PathExists(s))
        return CopyOutcome::SourceMissing;
    if (!FolderExists(GetFolderPart(d)))
        return CopyOutcome::TargetFolderMissing;
    return FsoCopyFile(s, d);
}

CopyOutcome FsoCopyFile(const QString& source, const QString& requested)
{
    // A link stays a link: the file it points to is the one replaced.
    const QString destination = linkTarget(requested);
    const FileStatus target = pathStatus(destination);
    const bool replacing = target.exists();
    if (replacing && target.kind != FileKind::File)
        return CopyOutcome::WriteFailed;
    // Renaming over a file needs only the folder's permission: ask whether this
    // user may write the file itself, and keep the owner's bit for root too.
    if (replacing && (target.readOnly || !mayWrite(destination)))
        return CopyOutcome::TargetReadOnly;

    FileHandle in = FileHandle::openForReading(source);
    if (!in.isOpen())
        return CopyOutcome::SourceMissing;
    if (in.status().kind != FileKind::File)
        return CopyOutcome::SourceNotRegular;

    // Write beside the destination, then rename over it: a failed copy leaves
    // the earlier file whole and no partial file behind. The name is hidden
    // and unique, and short whatever the destination's name: a name derived
    // from it would pass the file system's limit for long names.
    TemporaryFile out(GetFolderPart(destination) + QStringLiteral(".velloran-"));
    OsError error = out.error();
    if (!error.failed())
        error = out.file().copyFrom(in);
    if (!error.failed())
        error = out.file().setMode(replacing ? target.mode : newFileMode());
    if (!error.failed())
        error = out.replace(destination);
    return error.failed() ? outcomeForWriteError(error) : CopyOutcome::Copied;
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
    if (const OsError error = file.write(bytes); error.failed())
        raiseWriteError(error);
    if (const OsError error = file.close(); error.failed())
        raiseWriteError(error);
}
