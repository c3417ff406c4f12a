/*
 * Implements Environment for the real machine: Qt's view of environment variables, folders and the
 * clock, plus a seeded linear congruential draw.
 */
#include "platform/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>

using namespace velloran;

QString SystemEnvironment::variable(const QString& name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString SystemEnvironment::programFolder() const
{
    // Empty before a QCoreApplication exists, so interpreterPath then gives just "/velloran-cmd".
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString SystemEnvironment::interpreterPath() const
{
    return programFolder() + QStringLiteral("/velloran-cmd");
}

QString SystemEnvironment::temporaryFolder() const
{
    const QString folder = QDir::tempPath();
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString SystemEnvironment::desktopFolder() const
{
    return velloran::desktopFolderOf(
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::homePath());
}

namespace velloran {
QString desktopFolderOf(const QString& desktop, const QString& home)
{
    QString folder = desktop;
    // Example: if the desktop "/home/u/Desktop" is not a folder and home is "/home/u", the result
    // is "/home/u/".
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = home;
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace velloran

int SystemEnvironment::secondsSinceMidnight() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

double SystemEnvironment::random()
{
    // A small linear congruential generator, seeded like the design's clock seed.
    m_seed = m_seed * 1103515245u + 12345u;
    // Keeps the 24 bits above the state's low 8 and divides by 2^24, so the result lies in [0, 1).
    // From seed 1 the first draw is 4310654 / 16777216, about 0.257.
    return ((m_seed >> 8) & 0xFFFFFF) / double(0x1000000);
}

void SystemEnvironment::seedRandom(int seed)
{
    m_seed = static_cast<unsigned>(seed);
}
