#pragma once

#include "logic/contracts/BusySigns.h"
#include "logic/contracts/WindowHost.h"
#include "logic/list/FileListModel.h"

#include <QList>
#include <QStringList>

namespace velloran {

// The window as the commands see it, recording the pointers they set.
class FakeWindowHost final : public WindowHost
{
public:
    FakeWindowHost()
    {
        QObject::connect(&signs, &BusySigns::mousePointerSet,
                         [this](PointerShape shape) { pointers << shape; });
    }

    FileListModel list;
    BusySigns signs;
    QList<PointerShape> pointers;

    QObject* ownerWindow() override { return nullptr; }
    FileListModel& rows() override { return list; }
    BusySigns& busySigns() override { return signs; }
};

// Rows for a test, one path at a time.
inline FileListModel& operator<<(FileListModel& list, const QString& path)
{
    list.append(path);
    return list;
}

} // namespace velloran
