/*
 * Builds the environment, the title, the dialogs, the settings store and the shell, hands them to
 * the main window, runs its start-up, then enters the Qt event loop.
 */
#include "app/ApplicationTitle.h"
#include "app/Form1.h"
#include "app/QtUserInterface.h"
#include "platform/Environment.h"
#include "platform/LinuxShell.h"
#include "settings/SettingsStore.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SystemEnvironment environment;
    ApplicationTitle applicationTitle;
    QtUserInterface ui(applicationTitle);
    SettingsStore settings;
    LinuxShell shell([&ui](const QString& target) { return ui.openWithDesktop(target); });
    // Pauses 3000 ms per item; closing calls std::_Exit(0), which ends the process without running
    // destructors or exit handlers.
    Form1 form({ui, settings, environment, applicationTitle, shell, 3000, [] { std::_Exit(0); }});
    form.Form_Load();
    form.show();
    return app.exec();
}
