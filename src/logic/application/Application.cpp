/*
 * Builds the output options before the conversion run, as the members are declared, because the
 * run takes them and this object as its host.
 */
#include "logic/application/Application.h"

using namespace velloran;

Application::Application(UserInterface& ui, SettingsStore& settings, Environment& environment,
                         Shell& shell, int conversionPauseMs)
    : m_outputOptions(settings, ui), m_conversion(*this, m_outputOptions, ui, shell, environment)
{
    m_conversion.setPauseMilliseconds(conversionPauseMs);
}
