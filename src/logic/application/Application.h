#pragma once

#include "logic/contracts/BusySigns.h"
#include "logic/contracts/WindowHost.h"
#include "logic/engine/ConversionRun.h"
#include "logic/list/FileListModel.h"
#include "logic/options/OutputOptions.h"

namespace velloran {

class Environment;
class SettingsStore;
class Shell;
class UserInterface;

// What the program works with, without its window: the file list, the output
// options, the busy signs and the conversion runs, and the platform's tools
// they use. The window holds one and shows it; every command reaches the
// list and the busy signs through it.
class Application final : public WindowHost
{
public:
    Application(UserInterface& ui, SettingsStore& settings, Environment& environment, Shell& shell,
                int conversionPauseMs);

    // The window that owns the dialogs the commands open.
    void setOwnerWindow(QObject* window) { m_ownerWindow = window; }

    FileListModel& fileList() { return m_fileList; }
    const FileListModel& fileList() const { return m_fileList; }
    OutputOptions& outputOptions() { return m_outputOptions; }
    ConversionRun& conversion() { return m_conversion; }

    // WindowHost.
    QObject* ownerWindow() override { return m_ownerWindow; }
    FileListModel& rows() override { return m_fileList; }
    BusySigns& busySigns() override { return m_busySigns; }

private:
    QObject* m_ownerWindow = nullptr;
    FileListModel m_fileList;
    BusySigns m_busySigns;
    OutputOptions m_outputOptions;
    ConversionRun m_conversion;
};

} // namespace velloran
