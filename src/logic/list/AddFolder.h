#pragma once

#include <QString>
#include <QStringList>

namespace velloran {
class Environment;
class FileListModel;
class SettingsStore;
class UserInterface;
class WindowHost;
} // namespace velloran

// Module AddFolder: the folder-tree scan that the add-folder command, the drop
// handler and the sample files share.

// True when the name holds a character the scan does not follow: a control
// character, one from 127 to 159, "?" or an undecodable one (U+FFFD).
bool HasUnsafeCharacters(const QString& name);

// Names of the files directly in the folder (a trailing separator is optional)
// that match the pattern, hidden ones included, folders excluded, in listing
// order. Empty when none matches.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern);

// Appends to `folders` (each entry ending with a separator) the folders below
// its entries, breadth-first: all folders one level down, then two, ... (only
// one level when `recurse` is false). Entries whose subfolders cannot be read
// for lack of permission or of the path are removed. Errors are reported with
// the scan's own tag and the scan goes on. The window's events pass meanwhile.
void GetSubDirectories2016(velloran::UserInterface& ui, velloran::Environment& environment,
                           QStringList& folders, bool recurse);

namespace velloran {
// The add-folder command (PushButton3_Click): asks for an extension and a
// folder, then appends every matching file of the folder's tree, with the
// hourglass shown while it scans.
void addFolder(UserInterface& ui, SettingsStore& settings, Environment& environment,
               WindowHost& host);

// Appends, one batch per folder, the files of the folders (as collected by
// GetSubDirectories2016) that match the pattern, leaving out names that start
// with "~" and files whose attribute value is exactly 34. Errors reach the caller.
void appendFilesOfFolders(Environment& environment, const QStringList& folders,
                          const QString& pattern, FileListModel& list);
} // namespace velloran
