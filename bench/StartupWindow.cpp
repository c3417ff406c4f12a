// The program's start-up as app/main.cpp does it, up to the first idle moment
// after the window is shown.
#include "app/ApplicationTitle.h"
#include "app/Form1.h"
#include "app/QtUserInterface.h"
#include "FirstIdle.h"
#include "platform/Environment.h"
#include "platform/LinuxShell.h"
#include "settings/SettingsStore.h"

namespace {
// The system's environment, but the start's random draw never opens the
// home page: a browser started by a benchmark would measure the browser.
class NoHomePageEnvironment final : public Environment
{
public:
    QString variable(const QString& name) const override { return m_system.variable(name); }
    QString programFolder() const override { return m_system.programFolder(); }
    int secondsSinceMidnight() const override { return m_system.secondsSinceMidnight(); }
    double random() override { return 0.5; }
    void seedRandom(int seed) override { m_system.seedRandom(seed); }

private:
    SystemEnvironment m_system;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    NoHomePageEnvironment environment;
    ApplicationTitle applicationTitle;
    QtUserInterface ui(applicationTitle);
    SettingsStore settings;
    LinuxShell shell([&ui](const QString& target) { return ui.openWithDesktop(target); });
    Form1 form({ui, settings, environment, applicationTitle, shell, 3000, [] { std::_Exit(0); }});
    form.Form_Load();
    form.show();
    return FirstIdle::report(app, form, argc, argv);
}
