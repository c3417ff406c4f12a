// The program's start-up, as the program itself starts, up to the first idle moment
// after the window is shown.
#include "app/Program.h"
#include "FirstIdle.h"
#include "platform/Environment.h"

using namespace velloran;

namespace {
// The system's environment, but the start's random draw never opens the
// home page: a browser started by a benchmark would measure the browser.
class NoHomePageEnvironment final : public Environment
{
public:
    QString variable(const QString& name) const override { return m_system.variable(name); }
    QString programFolder() const override { return m_system.programFolder(); }
    QString interpreterPath() const override { return m_system.interpreterPath(); }
    QString temporaryFolder() const override { return m_system.temporaryFolder(); }
    QString desktopFolder() const override { return m_system.desktopFolder(); }
    int secondsSinceMidnight() const override { return m_system.secondsSinceMidnight(); }
    double random() override { return 0.5; }
    void seedRandom(int seed) override { m_system.seedRandom(seed); }
    EventPass& eventPass() override { return m_system.eventPass(); }

private:
    SystemEnvironment m_system;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    NoHomePageEnvironment environment;
    Program program(environment);
    program.window().show();
    return FirstIdle::report(app, program.window(), argc, argv);
}
