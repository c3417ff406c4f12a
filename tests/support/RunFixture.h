#pragma once

#include "logic/options/OutputOptions.h"
#include "logic/settings/SettingsStore.h"
#include "platform/LinuxShell.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"

#include <functional>
#include <QList>
#include <QStringList>

namespace velloran {

class ConversionRun;

// A conversion run with the real tools over a temporary tree: a private
// "temp" as TEMP, the program's work folder `work` in it, and the output
// folder "out" selected. It records the
// progress the run shows.
class RunFixture final
{
public:
    RunFixture();

    TempTree tree;
    QString work;
    FakeEnvironment env;
    ScriptedUserInterface ui;
    FakeWindowHost host;
    TempSettings settingsFolder;
    SettingsStore settings;
    OutputOptions options;
    LinuxShell shell;
    QList<double> progressValues;
    QStringList progressTexts;
    std::function<void()> onProgressText;

    // Only the given option chosen (1 or 2; 0: neither).
    void chooseOnly(int option);

    // A run with the pause set to 0, through `shell` or another that wraps it.
    void run(Shell* through = nullptr);
    // The run's progress goes into progressValues and progressTexts.
    void record(ConversionRun& conversion);
    // A real Ogg Vorbis file of the given length at the relative path.
    QString ogg(const QString& relative, double seconds = 1.0);
    // Files of a folder, hidden ones too, sorted by name.
    static QStringList entries(const QString& folder);
};

} // namespace velloran
