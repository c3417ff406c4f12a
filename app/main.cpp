#include "app/ApplicationTitle.h"
#include "app/Form1.h"
#include "app/QtUserInterface.h"
#include "platform/Environment.h"
#include "platform/LinuxShell.h"
#include "settings/SettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SystemEnvironment environment;
    ApplicationTitle applicationTitle;
    QtUserInterface ui(applicationTitle);
    SettingsStore settings;
    LinuxShell shell([&ui](const QString& target) { return ui.openWithDesktop(target); });
    Form1 form({ui, settings, environment, applicationTitle, shell});
    form.Form_Load();
    form.show();
    return app.exec();
}
