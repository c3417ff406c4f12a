#pragma once

#include <QObject>

namespace velloran {

// The window's pointer shapes, numbered as the design numbers them: the busy
// test of a command compares the pointer with Hourglass.
enum class PointerShape
{
    Default = 0,
    Arrow = 1,
    Hourglass = 11,
    Custom = 99,
};

// The two busy signs of the main window: `ConvertBusy` keeps a second run from
// starting, the hourglass `MousePointer` keeps the list commands and the hover
// feedback out of a run or a scan. The logic sets them; the window shows the
// pointer.
class BusySigns final : public QObject
{
    Q_OBJECT

public:
    bool ConvertBusy() const { return m_convertBusy; }
    void SetConvertBusy(bool busy) { m_convertBusy = busy; }

    PointerShape MousePointer() const { return m_mousePointer; }
    void SetMousePointer(PointerShape shape);

Q_SIGNALS:
    // Every time the pointer is set, also to the shape it had.
    void mousePointerSet(velloran::PointerShape shape);

private:
    bool m_convertBusy = false;
    PointerShape m_mousePointer = PointerShape::Default;
};

} // namespace velloran
