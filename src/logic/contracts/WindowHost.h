#pragma once

#include <QString>

class QObject;

namespace velloran {

class FileListModel;

// The window's pointer shapes, numbered as the design numbers them: the busy
// test of a command compares the pointer with Hourglass.
enum class PointerShape
{
    Default = 0,
    Arrow = 1,
    Hourglass = 11,
    Custom = 99,
};

// What the progress bar says when no run is going on.
inline constexpr auto kProgressIdleText = "Progress Bar";

// The main window as every command sees it: the owner of the dialogs, the
// pointer, the rows, the output options and the progress bar. The window
// implements it; tests use a plain one.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    // The window that owns the dialogs a command opens.
    virtual QObject* ownerWindow() = 0;

    virtual PointerShape MousePointer() const = 0;
    virtual void SetMousePointer(PointerShape shape) = 0;

    // True while a conversion run is in progress.
    virtual bool ConvertBusy() const = 0;
    virtual void SetConvertBusy(bool busy) = 0;

    virtual FileListModel& rows() = 0;
    // The selected row, 1-based; 0 when none is.
    virtual int selectedRow() const = 0;

    virtual bool option1Selected() const = 0;
    virtual bool option2Selected() const = 0;
    // Setting an option clears the other one; clearing one leaves the other
    // alone, so both may end up clear.
    virtual void setOptionSelected(int option, bool selected) = 0;
    virtual QString text1() const = 0;
    virtual void setText1(const QString& text) = 0;
    // The frame around the folder box and its browse button.
    virtual void setFolderFrameEnabled(bool enabled) = 0;

    virtual void setProgressValue(double percent) = 0;
    virtual void setProgressText(const QString& text) = 0;
};

} // namespace velloran
