#pragma once

#include "app/Form1.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/settings/SettingsStore.h"
#include "platform/LinuxShell.h"
#include "support/FakeEnvironment.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"

#include <memory>

namespace velloran {

// A control of the window by its name; a missing one ends the test program.
template <class Widget> Widget* ControlOf(const Form1& form, const char* name)
{
    auto* widget = form.findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// The main window over a scripted user interface, a fake environment whose
// program folder is a temporary folder, and a settings store of its own (or
// the one at `settingsFile`, which outlives the fixture).
class WindowFixture final
{
public:
    explicit WindowFixture(const QString& settingsFile = {});
    ~WindowFixture();

    ScriptedUserInterface ui;
    TempSettings ownSettings;
    SettingsStore settings;
    TempTree programFolder;
    FakeEnvironment environment;
    ApplicationTitle applicationTitle;
    // What closing the window does instead of ending the test program.
    std::function<void()> endProgram;
    LinuxShell shell{environment.interpreterPath(),
                     [this](const QString& target) { return ui.openWithDesktop(target); }};

    // A new window, as the program starts one: built, loaded and shown. The
    // previous window goes first.
    Form1& start();
    // A new window, built only.
    Form1& build();
    Form1& form() const { return *m_form; }

    template <class Widget> Widget* control(const char* name) const
    {
        return ControlOf<Widget>(*m_form, name);
    }

private:
    std::unique_ptr<Form1> m_form;
};

} // namespace velloran
