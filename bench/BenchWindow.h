#pragma once

#include "app/Form1.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/settings/SettingsStore.h"
#include "support/FakeEnvironment.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <memory>

namespace velloran {

class Shell;

// The real main window, started as the program starts it, over a scripted
// user interface; its program folder is the benchmark's own, where the build
// puts the interpreter and the sample files; its settings store is a
// temporary one.
class BenchWindow final
{
public:
    explicit BenchWindow(Shell& shell);

    ScriptedUserInterface ui;
    TempSettings settingsFolder;
    SettingsStore settings{settingsFolder.file()};
    FakeEnvironment environment;
    ApplicationTitle applicationTitle;

    Form1& form() { return *m_form; }
    template <class Widget> Widget* control(const char* name) const
    {
        return ControlOf<Widget>(*m_form, name);
    }

private:
    std::unique_ptr<Form1> m_form;
};

} // namespace velloran
