#pragma once

#include <QString>

// What a conversion run reads and writes on the main window.
class RunHost
{
public:
    virtual ~RunHost() = default;

    virtual bool ConvertBusy() const = 0;
    virtual void SetConvertBusy(bool busy) = 0;
    virtual void SetMousePointer(int pointer) = 0;

    virtual int rowCount() const = 0;
    // 1-based.
    virtual QString rowText(int row) const = 0;

    virtual bool option1Selected() const = 0;
    virtual bool option2Selected() const = 0;
    virtual QString text1() const = 0;

    virtual void setProgressValue(double percent) = 0;
    virtual void setProgressText(const QString& text) = 0;
};
