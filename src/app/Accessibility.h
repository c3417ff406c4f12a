#pragma once

class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;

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

} // namespace velloran
