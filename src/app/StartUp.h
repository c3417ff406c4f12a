#pragma once

#include <QCursor>
#include <QList>
#include <QString>

class QWidget;

namespace velloran {

class Environment;
class UserInterface;

inline constexpr auto kHomePage = "https://velloran.example.org/";

// The skin beside the program, "x/o.cjs": a Qt style sheet.
QString skinPath(const QString& programFolder);
// A plain directory search for the skin: hidden files do not count.
bool skinPresent(const QString& programFolder);
// Gives the window and the controls that show its background the button-face
// colour, then loads and applies the skin. Throws RuntimeError when the skin
// cannot be read as text; the colours stay.
void applySkin(QWidget& window, const QList<QWidget*>& backgroundControls,
               const QString& programFolder);

// A cursor file (".cur"/".ico") with the hot spot its first entry names.
// Throws RuntimeError 481 "Invalid picture" when it cannot be read.
QCursor loadCursorFile(const QString& path);

// About one start in a hundred opens the maker's home page in the browser.
// Throws RuntimeError when the page could not be handed to the browser.
void homePageDraw(Environment& environment, UserInterface& ui);

} // namespace velloran
