// The start-up baseline: a Qt program that shows one empty window of the main
// window's size the way the program shows its own. With "--text" as its
// second argument the window shows one line of text, which shows what
// drawing any text at all costs a start (the fonts).
#include "FirstIdle.h"

#include <cstring>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(536, 446);
    if (argc > 2 && std::strcmp(argv[2], "--text") == 0)
        new QLabel(QStringLiteral("Progress Bar"), &window);
    window.show();
    return FirstIdle::report(app, window, argc, argv);
}
