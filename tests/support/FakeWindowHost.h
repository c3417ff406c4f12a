#pragma once

#include "logic/contracts/WindowHost.h"
#include "logic/list/FileListModel.h"

#include <functional>
#include <QList>
#include <QStringList>

namespace velloran {

// The window as the commands see it, recording what they show.
class FakeWindowHost final : public WindowHost
{
public:
    FileListModel list;
    int selected = 0;
    bool busy = false;
    PointerShape pointer = PointerShape::Default;
    bool option1 = true;
    bool option2 = false;
    bool folderFrameEnabled = true;
    QString folderText;
    QList<double> progressValues;
    QStringList progressTexts;
    QList<PointerShape> pointers;
    std::function<void()> onProgressText;

    QObject* ownerWindow() override { return nullptr; }
    PointerShape MousePointer() const override { return pointer; }
    void SetMousePointer(PointerShape p) override
    {
        pointer = p;
        pointers << p;
    }
    bool ConvertBusy() const override { return busy; }
    void SetConvertBusy(bool b) override { busy = b; }
    FileListModel& rows() override { return list; }
    int selectedRow() const override { return selected; }
    bool option1Selected() const override { return option1; }
    bool option2Selected() const override { return option2; }
    void setOptionSelected(int option, bool value) override
    {
        (option == 1 ? option1 : option2) = value;
        if (value)
            (option == 1 ? option2 : option1) = false;
    }
    QString text1() const override { return folderText; }
    void setText1(const QString& text) override { folderText = text; }
    void setFolderFrameEnabled(bool enabled) override { folderFrameEnabled = enabled; }
    void setProgressValue(double v) override { progressValues << v; }
    void setProgressText(const QString& t) override
    {
        progressTexts << t;
        if (onProgressText)
            onProgressText();
    }
};

// Rows for a test, one path at a time.
inline FileListModel& operator<<(FileListModel& list, const QString& path)
{
    list.append(path);
    return list;
}

} // namespace velloran
