#include "app/ApplicationTitle.h"
#include "app/Form1.h"
#include "app/QtUserInterface.h"
#include "platform/Environment.h"
#include "settings/SettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SystemEnvironment environment;
    ApplicationTitle applicationTitle;
    QtUserInterface ui(applicationTitle);
    SettingsStore settings;
    Form1 form({ui, settings, environment, applicationTitle});
    form.Form_Load();
    form.show();
    return app.exec();
}
