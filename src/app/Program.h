#pragma once

#include "app/Form1.h"
#include "app/ProgramStyle.h"
#include "app/QtUserInterface.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/settings/SettingsStore.h"
#include "platform/LinuxShell.h"

namespace velloran {

class Environment;

// The program's services and its main window, built and loaded as at every
// start; the caller shows the window.
class Program final
{
public:
    explicit Program(Environment& environment);

    Form1& window() { return m_window; }

private:
    // The style goes in place before any widget exists, so none is polished twice.
    struct Style
    {
        Style() { useProgramStyle(); }
    } m_style;
    ApplicationTitle m_applicationTitle;
    QtUserInterface m_ui;
    SettingsStore m_settings;
    LinuxShell m_shell;
    Form1 m_window;
};

} // namespace velloran
