#pragma once

#include "platform/LinuxShell.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempTree.h"

#include <QStringList>

namespace velloran {

class ConversionRun;

// A conversion run with the real tools over a temporary tree: a private work
// folder "work" as TEMP and the output folder "out" selected.
class RunFixture final
{
public:
    RunFixture();

    TempTree tree;
    QString work;
    FakeEnvironment env;
    ScriptedUserInterface ui;
    FakeWindowHost host;
    LinuxShell shell;

    // A run with the pause set to 0.
    void run();
    // A real Ogg Vorbis file of the given length at the relative path.
    QString ogg(const QString& relative, double seconds = 1.0);
    // Files of a folder, hidden ones too, sorted by name.
    static QStringList entries(const QString& folder);
};

} // namespace velloran
