/*
 * Names the settings file inside the test's own folder and removes that folder, or whatever file
 * or link a test put in its place.
 */
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace velloran;

QString TempSettings::file() const
{
    return folder() + u'/' + QLatin1String(SettingsStore::kSection) + QStringLiteral(".conf");
}

void TempSettings::clear() const
{
    const QFileInfo info(folder());
    if (info.isDir())
        QDir(folder()).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(folder());
}
