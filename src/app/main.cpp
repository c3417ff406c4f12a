/*
 * Builds Qt's application before the program, whose style and window need it, then shows the
 * window and runs the event loop.
 */
#include "app/Program.h"
#include "platform/Environment.h"

#include <QApplication>

using namespace velloran;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SystemEnvironment environment;
    Program program(environment);
    program.window().show();
    return app.exec();
}
