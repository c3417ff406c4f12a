#pragma once

class QObject;

namespace velloran {

class BusySigns;
class FileListModel;

// What only the main window has, as every command sees it: the owner of the
// dialogs a command opens, the list's rows and the busy signs. The window
// implements it; tests use a plain one.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    virtual QObject* ownerWindow() = 0;
    virtual FileListModel& rows() = 0;
    virtual BusySigns& busySigns() = 0;
};

} // namespace velloran
