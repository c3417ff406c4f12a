#include "support/RunFixture.h"

#include "logic/engine/ConversionRun.h"
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using namespace velloran;

RunFixture::RunFixture()
    : work(tree.folder("work")), shell(env.interpreterPath(), [](const QString&) { return false; })
{
    ::chmod(QFile::encodeName(work).constData(), 0700);
    env.variables.insert("TEMP", work);
    host.folderText = tree.folder("out") + '/';
}

void RunFixture::run()
{
    ConversionRun conversion(host, ui, shell, env);
    conversion.setPauseMilliseconds(0);
    conversion.PushButton2_Click();
}

QString RunFixture::ogg(const QString& relative, double seconds)
{
    const QString path = tree.path(relative);
    QDir().mkpath(QFileInfo(path).path());
    if (!AudioFixtures::writeOgg(path, seconds))
        qFatal("oggenc could not make %s", qPrintable(path));
    return path;
}

QStringList RunFixture::entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
