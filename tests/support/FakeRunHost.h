/*
 * Stands in for the window that a conversion run talks to. The test fills rows, options and the
 * folder text, and every pointer, progress value and progress text the run sets is appended to a
 * list so the test can check it afterwards.
 */
#pragma once

#include "engine/RunHost.h"

#include <functional>
#include <QList>
#include <QStringList>

// The window as a conversion run sees it, recording what the run shows.
class FakeRunHost final : public RunHost
{
public:
    QStringList rows;
    bool busy = false;
    int pointer = 0;
    bool option1 = true;
    bool option2 = false;
    QString folderText;
    QList<double> progressValues;
    QStringList progressTexts;
    QList<int> pointers;
    std::function<void()> onProgressText;

    bool ConvertBusy() const override { return busy; }
    void SetConvertBusy(bool b) override { busy = b; }
    void SetMousePointer(int p) override
    {
        pointer = p;
        pointers << p;
    }
    int rowCount() const override { return int(rows.size()); }
    // Rows are numbered from 1 here, so row 1 reads rows.at(0).
    QString rowText(int row) const override { return rows.at(row - 1); }
    bool option1Selected() const override { return option1; }
    bool option2Selected() const override { return option2; }
    QString text1() const override { return folderText; }
    void setProgressValue(double v) override { progressValues << v; }
    void setProgressText(const QString& t) override
    {
        progressTexts << t;
        // Called after the text is recorded, so a test can act in the middle of a run and already
        // see the new text.
        if (onProgressText)
            onProgressText();
    }
};
