#include "support/TempSettings.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

TempSettings::TempSettings()
    : m_previous(qgetenv("XDG_CONFIG_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    if (!m_dir.isValid())
        qFatal("TempSettings: no temporary folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope,
                          QLatin1String(SettingsStore::kApplication),
                          QLatin1String(SettingsStore::kSection));
    if (!probe.fileName().startsWith(m_dir.path() + u'/'))
        qFatal("TempSettings: the store was used before it could be moved: %s",
               qPrintable(probe.fileName()));
}

TempSettings::~TempSettings()
{
    if (m_hadPrevious)
        qputenv("XDG_CONFIG_HOME", m_previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempSettings::folder() const
{
    return m_dir.path() + u'/' + QLatin1String(SettingsStore::kApplication);
}

QString TempSettings::file() const
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QLatin1String(SettingsStore::kApplication),
                     QLatin1String(SettingsStore::kSection))
        .fileName();
}

void TempSettings::clear() const
{
    const QFileInfo info(folder());
    if (info.isDir())
        QDir(folder()).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(folder());
}
