#include "logic/list/DropHandler.h"

#include "logic/contracts/WindowHost.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/AddFolder.h"
#include "logic/list/FileListModel.h"
#include "platform/Listings.h"

#include <QMimeData>
#include <QUrl>

using namespace velloran;

namespace {
// Hidden ones too: a dropped dot-folder is scanned like any other.
constexpr int kFolders = Attr::Directory | Attr::Hidden | Attr::System;

// A folder when a listing that admits folders finds the name and the name's
// attributes carry the directory bit.
bool isFolder(const QString& name)
{
    const QString trimmed = velloran::withoutTrailingSeparators(name);
    const QString leaf = GetFileName(trimmed);
    // The root has no name of its own: its listing answers instead.
    const bool listed = leaf.isEmpty()
                            ? !listDirectory(trimmed, QStringLiteral("*"), kFolders).isEmpty()
                            : !listDirectory(GetFolderPart(trimmed), leaf, kFolders).isEmpty();
    return listed && (GetAttr(name) & Attr::Directory);
}
} // namespace

QStringList velloran::droppedFilePaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void velloran::dropFiles(UserInterface& ui, Environment& environment, WindowHost& host,
                         const QStringList& paths)
{
    FileListModel& list = host.rows();
    for (const QString& name : paths) {
        if (!isFolder(name)) {
            list.append(name);
            continue;
        }
        QStringList folders{RemoveDoubleBackslashes(name + kSep)};
        GetSubDirectories2016(ui, environment, folders, true);
        appendFilesOfFolders(environment, folders, QStringLiteral("*.*"), list);
    }
}
