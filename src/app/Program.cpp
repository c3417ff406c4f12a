/*
 * Builds the program's parts and hands the main window its services, then starts the window's
 * loading; the shell opens targets through the user interface.
 */
#include "app/Program.h"

#include "platform/Environment.h"
#include "platform/ToolGroup.h"

#include <cstdlib>

using namespace velloran;

Program::Program(Environment& environment)
    : m_ui(m_applicationTitle),
      m_shell(environment.interpreterPath(),
              [this](const QString& target) { return m_ui.openWithDesktop(target); }),
      m_window({m_ui, m_settings, environment, m_applicationTitle, m_shell, kConversionPauseMs, [] {
                    // The tools go with us, not on into the next run.
                    endToolGroups();
                    // Ends at once, skipping destructors and exit handlers, even mid-run.
                    std::_Exit(0);
                }})
{
    m_window.Form_Load();
}
