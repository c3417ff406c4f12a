/*
 * Falls back to the home folder when the desktop location is empty or is not a folder, then
 * appends the separator unless it is already there.
 */
#include "platform/DesktopFolder.h"

#include "fsutil/PathFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString GetDesktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(kSep))
        folder += kSep;
    return folder;
}
