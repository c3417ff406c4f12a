/*
 * Sets up a conversion run over a private tree: TEMP points at the tree's "temp" folder, output
 * goes to "out", and only option 1 is chosen. Each call to run makes a new ConversionRun over the
 * fixture's host, options, interface, shell and environment, connects its progress signals to the
 * lists and converts the list.
 */
#include "support/RunFixture.h"

#include "logic/engine/ConversionRun.h"
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using namespace velloran;

RunFixture::RunFixture()
    : work(tree.folder("temp/velloran")), settings(settingsFolder.file()), options(settings, ui),
      shell(env.interpreterPath(), [](const QString&) { return false; })
{
    // The program's own folder in TEMP is where the work files go.
    ::chmod(QFile::encodeName(tree.path("temp")).constData(), 0700);
    ::chmod(QFile::encodeName(work).constData(), 0700);
    env.variables.insert("TEMP", tree.path("temp"));
    options.setFolder(tree.folder("out") + '/');
    chooseOnly(1);
}

void RunFixture::chooseOnly(int option)
{
    // Both options are set every time, so 0 clears both and an earlier choice never stays on.
    options.setOption(OutputOption::InFolder, option == 1);
    options.setOption(OutputOption::BesideSource, option == 2);
}

void RunFixture::run(Shell* through)
{
    ConversionRun conversion(host, options, ui, through ? *through : shell, env);
    conversion.setPauseMilliseconds(0);
    record(conversion);
    conversion.convertList();
}

void RunFixture::record(ConversionRun& conversion)
{
    QObject::connect(&conversion, &ConversionRun::progressChanged,
                     [this](double percent) { progressValues << percent; });
    // Called after the text is appended, so onProgressText can react while the run is still going.
    QObject::connect(&conversion, &ConversionRun::progressTextChanged, [this](const QString& text) {
        progressTexts << text;
        if (onProgressText)
            onProgressText();
    });
}

QString RunFixture::ogg(const QString& relative, double seconds)
{
    const QString path = tree.path(relative);
    QDir().mkpath(QFileInfo(path).path());
    // A failed encode ends the whole test program, because the tests depend on the file existing.
    if (!AudioFixtures::writeOgg(path, seconds))
        qFatal("oggenc could not make %s", qPrintable(path));
    return path;
}

QStringList RunFixture::entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
