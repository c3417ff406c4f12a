#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace velloran {

class ProgressBar;

// The controls whose captions tell a screen reader nothing: the list has a
// column header only, the folder box no label, the browse button "...", and
// the bar draws its text itself.
struct ControlsWithoutNames
{
    QTreeView* fileList = nullptr;
    QLineEdit* outputFolder = nullptr;
    QPushButton* browse = nullptr;
    ProgressBar* progress = nullptr;
};

// Names them for assistive technology; the visible captions stay as they are.
void nameForAssistiveTechnology(const ControlsWithoutNames& controls);

// Return and keypad Enter press the focused button of `window`, as Space does.
void pressButtonsOnEnter(QWidget& window);

// Puts the program's own accessible interfaces in place: an option button's
// Toggle action clicks it, as Space and the mouse do (Qt's only checks it,
// and the window's handlers never hear of the choice), and an Announcement
// is a notification. Before the first window; calls after the first change nothing.
void installAccessibleInterfaces();

// What a screen reader should say while the focus stays where it is, such
// as each file of a run as it starts: a notification that appears with the
// text as its name. Nothing of it is drawn.
class Announcement final : public QWidget
{
    Q_OBJECT

public:
    explicit Announcement(QWidget* parent);

    void announce(const QString& text);
    // Gone from the screen reader's view until the next announcement.
    void withdraw();
};

} // namespace velloran
