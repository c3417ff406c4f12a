#include "logic/engine/ToolKit.h"

#include "platform/Environment.h"
#include "platform/FileChanges.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderSafety.h"
#include "platform/Listings.h"
#include "platform/RuntimeError.h"
#include "platform/TemporaryFile.h"

#include <QFile>
#include <QFileInfo>

using namespace velloran;

// The tool kit is compiled into the static core library, whose resources the
// linker would otherwise leave out. The macro must be used outside namespaces.
static void registerToolKit()
{
    Q_INIT_RESOURCE(toolkit);
}

namespace {
// Whether a folder with this status is safe to run programs from, or why not.
// `forbidden` are the permission bits others must not have.
Expected<void> safeToRunFrom(const FileStatus& status, uint forbidden)
{
    if (status.kind == FileKind::Link)
        return Unexpected{
            Failure::because(FailureKind::Unsafe, QStringLiteral("it is a symbolic link"))};
    if (!status.isFolder())
        return Unexpected{
            Failure::because(FailureKind::Unsafe, QStringLiteral("it is not a folder"))};
    if (status.owner != currentUserId())
        return Unexpected{
            Failure::because(FailureKind::Unsafe, QStringLiteral("it belongs to another user"))};
    if (status.mode & forbidden)
        return Unexpected{
            Failure::because(FailureKind::Unsafe, QStringLiteral("other users have access to it"))};
    return {};
}

bool isSafeTemp(const QString& path)
{
    const FileStatus status = linkStatus(path);
    return status.exists() &&
           safeToRunFrom(status, Permission::GroupWrite | Permission::OthersWrite).has_value();
}

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path, else
// ".cache" in the home folder; empty when neither is known.
QString cacheFolder(const Environment& environment)
{
    const QString xdg = environment.variable(QStringLiteral("XDG_CACHE_HOME"));
    if (xdg.startsWith(u'/'))
        return velloran::withoutTrailingSeparators(xdg);
    const QString home = environment.variable(QStringLiteral("HOME"));
    if (home.startsWith(u'/'))
        return velloran::withoutTrailingSeparators(home) + QStringLiteral("/.cache");
    return {};
}

// Others who may change a folder above ours could put theirs in its place.
Expected<void> prepareSafeFolder(const QString& path, FileHandle& opened)
{
    const Expected<void> above = checkFoldersAbove(path);
    return above ? openPrivateFolder(path, opened) : above;
}

// `why` completes "TEMP names no folder ..., and ...".
Failure noFolderProblem(const QString& why)
{
    return Failure::because(
        FailureKind::Unsafe,
        QStringLiteral("Velloran could not find a private work folder. TEMP names no folder of "
                       "yours that only you can change, and %1. Set TEMP to a folder of your "
                       "own that others cannot change, then try again.")
            .arg(why));
}
} // namespace

QByteArray velloran::readResource(int id, const QString& type)
{
    static const bool registered = (registerToolKit(), true);
    Q_UNUSED(registered);
    QFile resource(QStringLiteral(":/") + type + u'/' + QString::number(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrorNumber::ResourceNotFound,
                           QStringLiteral("Resource with identifier '%1' not found").arg(id));
    return resource.readAll();
}

QString WorkFolder::heldPath() const
{
    return pathThrough(folder.descriptor());
}

Expected<WorkFolder> velloran::resolveWorkFolder(const Environment& environment)
{
    WorkFolder work;
    const QString temp = environment.variable(QStringLiteral("TEMP"));
    if (!temp.isEmpty()) {
        // Absolute, because the script is started with T as its working folder.
        const QString path =
            velloran::withoutTrailingSeparators(QFileInfo(temp).absoluteFilePath());
        // A folder of our own in it: the user's files there are never work files.
        const QString own = path + QStringLiteral("/velloran");
        if (isSafeTemp(path) && prepareSafeFolder(own, work.folder)) {
            work.path = own;
            return work;
        }
    }
    // On disk: the system's temporary folder is often memory, and an hour of
    // audio decodes to more than half a gigabyte.
    QString problems;
    const QString cache = cacheFolder(environment);
    if (!cache.isEmpty()) {
        const QString path = cache + QStringLiteral("/velloran");
        Expected<void> prepared = makeFolderPath(cache);
        if (prepared)
            prepared = prepareSafeFolder(path, work.folder);
        if (prepared) {
            work.path = path;
            return work;
        }
        problems =
            QStringLiteral("\"%1\" cannot be used because %2").arg(path, prepared.error().text());
    }
    const QString systemTemp = environment.temporaryFolder();
    if (systemTemp.isEmpty()) {
        const QString why = QStringLiteral("the system's temporary folder (TMPDIR, else /tmp) "
                                           "does not exist");
        return Unexpected{noFolderProblem(problems.isEmpty() ? why : problems + u',' + u' ' + why)};
    }
    const QString path = velloran::withoutTrailingSeparators(systemTemp) +
                         QStringLiteral("/velloran-") + QString::number(currentUserId());
    const Expected<void> prepared = prepareSafeFolder(path, work.folder);
    if (prepared) {
        work.path = path;
        return work;
    }
    const QString why =
        QStringLiteral("\"%1\" cannot be used because %2").arg(path, prepared.error().text());
    return Unexpected{
        noFolderProblem(problems.isEmpty() ? why : problems + QStringLiteral(", and ") + why)};
}

Expected<void> velloran::preparePrivateFolder(const QString& path)
{
    FileHandle opened;
    return openPrivateFolder(path, opened);
}

// Nothing is written into a folder that fails.
Expected<void> velloran::openPrivateFolder(const QString& path, FileHandle& opened)
{
    const Expected<void> made = makeFolder(path, 0700);
    if (!made && made.error().kind != FailureKind::AlreadyExists)
        return Unexpected{Failure::because(
            made.error().kind,
            QStringLiteral("it could not be made (%1)").arg(made.error().system.systemText()),
            made.error().system)};

    // Judge the very folder we opened, not whatever the name points to later.
    FileHandle folder = FileHandle::openFolder(path);
    if (!folder.isOpen()) {
        const FileStatus seen = linkStatus(path);
        const Expected<void> safe = seen.exists() ? safeToRunFrom(seen, 0) : Expected<void>();
        if (!safe)
            return safe;
        return Unexpected{Failure::because(
            folder.error().kind,
            QStringLiteral("it could not be opened (%1)").arg(folder.error().system.systemText()),
            folder.error().system)};
    }
    // The umask may have taken rights from the owner of a folder we just made.
    if (made && !folder.setMode(0700))
        return Unexpected{Failure::because(FailureKind::Unsafe,
                                           QStringLiteral("its mode could not be set to 0700"))};
    const FileStatus status = folder.status();
    if (!status.exists())
        return Unexpected{
            Failure::because(FailureKind::Other, QStringLiteral("its status could not be read"))};
    const Expected<void> safe = safeToRunFrom(status, Permission::GroupAll | Permission::OthersAll);
    if (safe)
        opened = std::move(folder);
    return safe;
}

Expected<void> velloran::checkWritable(const QString& folder)
{
    TemporaryFile probe(folder);
    if (!probe.file().isOpen())
        return Unexpected{Failure::of(probe.error().system, FileCall::Write)};
    // A full disk still has room for an empty file.
    return probe.file().write(QByteArray(1, '\0'));
}
