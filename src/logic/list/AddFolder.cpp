#include "logic/list/AddFolder.h"

#include "logic/contracts/BusySigns.h"
#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/contracts/WindowHost.h"
#include "logic/fsutil/FileOps.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/BrowseForFolder.h"
#include "logic/list/FileListModel.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"
#include "platform/Listings.h"
#include "platform/RuntimeError.h"

#include <optional>
#include <QHash>
#include <QSet>

using namespace velloran;

namespace {
const QString kRoot(kSep);
// Also ends the descent through a folder link that points back up its tree.
constexpr qsizetype kMaxPath = 260;
// Hidden and archive and nothing else: a dot-file the owner may write.
constexpr int kSkippedFileAttributes = Attr::Hidden | Attr::Archive;

const QString kExtensionPrompt =
    QStringLiteral("Enter file extension to load:") + QStringLiteral("\r\r") +
    QStringLiteral("(* for all files, txt for all txt files, doc for all doc files, etc.)");

// Labelled statements without a trap: an error goes on to whoever catches it.
struct Untrapped
{
    bool step(int, const std::function<void()>& statement)
    {
        statement();
        return true;
    }
    bool test(int, const std::function<bool()>& condition) { return condition(); }
};

// Hidden system folders (and such links) are left out, except a root. Linux
// sets no System attribute, so every folder passes; the test stays for the
// attribute values a listing may one day give.
bool isScannableFolder(const QString& folder, int attributes)
{
    constexpr int hiddenSystemFolder = Attr::Directory | Attr::Hidden | Attr::System;
    return folder == kRoot || (attributes != hiddenSystemFolder &&
                               attributes != (hiddenSystemFolder | Attr::ReparsePoint));
}

// What one scan has read of its folders: the attribute value, or -1 for no
// folder. Every level of the scan tests the folders below it again; within one
// scan the answers are the same, so each folder is read once.
using FolderFacts = QHash<QString, int>;
// The folders one scan has entered, by identity: a folder reached again
// through a link (a loop, or two links to one folder) is scanned once.
using EnteredFolders = QSet<FolderId>;

// Labels 108 to 116 for one entry: whether its subfolders are to be read.
template <typename Statements>
bool screenFolder(Statements& statements, EventPass& events, const QString& folder,
                  FolderFacts& facts)
{
    if (!statements.test(108, [&] { return FolderExists(folder); })) {
        facts.insert(folder, -1);
        return false;
    }
    if (!statements.test(110, [&] { return folder.size() < kMaxPath; }))
        return false;
    std::optional<int> attributes;
    statements.step(112, [&] {
        attributes = GetAttr(folder);
        facts.insert(folder, *attributes);
    });
    statements.step(114, [&] { events.runThrottled(); });
    return statements.test(116, [&] {
        if (!attributes)
            throw RuntimeError(ErrorNumber::ObjectVariableNotSet);
        return isScannableFolder(folder, *attributes);
    });
}

// Appends the folder's subfolders that pass the name screens; throws when the
// folder cannot be read, keeping what was appended so far.
void appendSubFolders(Environment& environment, const QString& folder, QStringList& subFolders,
                      EnteredFolders& entered)
{
    const QStringList names = subFolderNames(folder);
    for (const QString& name : names) {
        environment.eventPass().runThrottled();
        if (name.size() >= kMaxPath || HasUnsafeCharacters(name) || name.contains(u'?') ||
            name == u"." || name == u"..")
            continue;
        const QString path = folder + name + kSep;
        const std::optional<FolderId> id = folderId(path);
        if (id && !entered.contains(*id)) {
            entered.insert(*id);
            subFolders << path;
        }
    }
}

// The files of a folder that match the pattern. The listing's own status read
// of each name is its existence test (it exists, is no folder, and its status
// can be read) and gives its attributes; only a link needs a second look, at
// its target.
QList<DirectoryEntry> listFiles(const QString& folder, const QString& pattern)
{
    QString d = folder;
    if (!d.endsWith(kSep))
        d += kSep;
    QList<DirectoryEntry> files = listDirectoryEntries(d, pattern, Attr::Hidden | Attr::System);
    // A name that is not valid UTF-8 comes back with U+FFFD and names no file.
    files.removeIf([&d](const DirectoryEntry& file) {
        return ((file.attributes & Attr::ReparsePoint) ||
                file.name.contains(QChar::ReplacementCharacter)) &&
               !PathExists(d + file.name);
    });
    return files;
}

// The labels are the add-folder command's; the drop handler runs the same
// statements untrapped.
template <typename Statements>
void appendFilesOf(Statements& statements, EventPass& events, const QStringList& folders,
                   const QString& pattern, FileListModel& list)
{
    for (const QString& entry : folders) {
        QString folder = entry;
        statements.step(122, [&] { folder.chop(1); });
        QList<DirectoryEntry> files;
        statements.step(124, [&] { files = listFiles(folder, pattern); });
        QStringList rows;
        for (const DirectoryEntry& file : std::as_const(files)) {
            if (file.name.startsWith(u'~') || file.attributes == kSkippedFileAttributes)
                continue;
            rows << RemoveDoubleBackslashes(folder + kSep + file.name);
        }
        // One batch per folder keeps large trees fast to append.
        statements.step(134, [&] { list.appendRows(rows); });
        events.runThrottled();
    }
}
} // namespace

bool HasUnsafeCharacters(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' ||
            code == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    return namesOf(listFiles(folder, pattern));
}

namespace {
void collectSubFolders(UserInterface& ui, Environment& environment, QStringList& folders,
                       bool recurse, FolderFacts& facts, EnteredFolders& entered)
{
    ErrorTrap trap(ui, TrapModule::AddFolder, "GetSubDirectories2016");
    EventPass& events = environment.eventPass();
    Untrapped untrapped;
    QStringList subFolders;
    // Once an entry's subfolders are being read, errors no longer show the box:
    // a folder that cannot be read is dropped from the list and the scan goes on.
    bool readingHandlerArmed = false;
    const QStringList entries = folders;
    for (const QString& folder : entries) {
        try {
            const bool scannable = readingHandlerArmed
                                       ? screenFolder(untrapped, events, folder, facts)
                                       : screenFolder(trap, events, folder, facts);
            if (!scannable)
                continue;
            readingHandlerArmed = true;
            appendSubFolders(environment, folder, subFolders, entered);
        } catch (...) {
            const int number = toRuntimeError(std::current_exception()).number();
            if (number == ErrorNumber::PermissionDenied || number == ErrorNumber::PathNotFound)
                folders.removeOne(folder);
        }
    }

    if (recurse && !subFolders.isEmpty())
        trap.step(150,
                  [&] { collectSubFolders(ui, environment, subFolders, true, facts, entered); });

    for (const QString& folder : std::as_const(subFolders)) {
        const auto known = facts.constFind(folder);
        const bool isKnown = known != facts.cend();
        if (!trap.test(154, [&] { return isKnown ? *known >= 0 : FolderExists(folder); }))
            continue;
        trap.step(156, [&] { events.runThrottled(); });
        if (trap.test(
                158, [&] { return isScannableFolder(folder, isKnown ? *known : GetAttr(folder)); }))
            trap.step(160, [&] { folders << folder; });
    }
}
} // namespace

void GetSubDirectories2016(UserInterface& ui, Environment& environment, QStringList& folders,
                           bool recurse)
{
    FolderFacts facts;
    EnteredFolders entered;
    for (const QString& folder : std::as_const(folders)) {
        if (const std::optional<FolderId> id = folderId(folder))
            entered.insert(*id);
    }
    collectSubFolders(ui, environment, folders, recurse, facts, entered);
}

void velloran::appendFilesOfFolders(Environment& environment, const QStringList& folders,
                                    const QString& pattern, FileListModel& list)
{
    Untrapped untrapped;
    appendFilesOf(untrapped, environment.eventPass(), folders, pattern, list);
}

void velloran::addFolder(UserInterface& ui, SettingsStore& settings, Environment& environment,
                         WindowHost& host)
{
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton3_Click");
    QObject* owner = host.ownerWindow();
    QString extension;
    trap.step(100, [&] {
        extension = ui.inputBox(
            owner, kExtensionPrompt, QString(),
            settings.read(QLatin1String(SettingsKey::Extension), QStringLiteral("ogg")));
    });
    if (trap.test(102, [&] { return extension.isEmpty(); }))
        return;
    trap.step(104, [&] { settings.write(QLatin1String(SettingsKey::Extension), extension); });

    QString folder;
    trap.step(106, [&] {
        folder = BrowseForFolder(ui, owner, QLatin1String(kBrowsePrompt),
                                 settings.read(QLatin1String(SettingsKey::LastFolder), QString()));
    });
    if (trap.test(108, [&] { return folder.isEmpty(); }))
        return;
    trap.step(334, [&] { settings.write(QLatin1String(SettingsKey::LastFolder), folder); });

    // A scan made during a run must leave the run's hourglass, the busy sign
    // of the list commands, in place.
    const PointerShape found = host.busySigns().MousePointer();
    trap.step(114, [&] { host.busySigns().SetMousePointer(PointerShape::Hourglass); });
    QStringList folders;
    // A root keeps its single separator.
    trap.step(116, [&] { folders << RemoveDoubleBackslashes(folder + kSep); });
    trap.step(118, [&] { GetSubDirectories2016(ui, environment, folders, true); });
    appendFilesOf(trap, environment.eventPass(), folders, QStringLiteral("*.") + extension,
                  host.rows());
    trap.step(138, [&] {
        host.busySigns().SetMousePointer(found == PointerShape::Hourglass ? found
                                                                          : PointerShape::Default);
    });
}
