/*
 * Builds the main window from the fixture's services; start also loads and shows it, and only
 * warns if the window is never exposed.
 */
#include "support/WindowFixture.h"

#include <QtTest>

using namespace velloran;

WindowFixture::WindowFixture(const QString& settingsFile)
    : settings(settingsFile.isEmpty() ? ownSettings.file() : settingsFile)
{
    environment.folder = programFolder.root();
}

WindowFixture::~WindowFixture() = default;

Form1& WindowFixture::build()
{
    // The old window is destroyed before the new one is constructed.
    m_form.reset();
    m_form = std::make_unique<Form1>(
        Form1Services{ui, settings, environment, applicationTitle, shell, 0, [this] {
                          if (endProgram)
                              endProgram();
                      }});
    return *m_form;
}

Form1& WindowFixture::start()
{
    Form1& window = build();
    window.Form_Load();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the main window was not exposed");
    return window;
}
