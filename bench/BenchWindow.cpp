/*
 * Builds the program's main window the way start-up does, over the bench's own fakes, then loads
 * it, shows it and waits until it is exposed.
 */
#include "BenchWindow.h"

#include <QCoreApplication>
#include <QtTest>

using namespace velloran;

BenchWindow::BenchWindow(Shell& shell)
{
    environment.folder = QCoreApplication::applicationDirPath();
    m_form = std::make_unique<Form1>(
        Form1Services{ui, settings, environment, applicationTitle, shell, 0, [] {}});
    m_form->Form_Load();
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("the main window was not exposed");
}
