#include "logic/options/OutputOptions.h"

#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/WindowHost.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/BrowseForFolder.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"

using namespace velloran;

namespace velloran {
void restoreOutputOptions(ErrorTrap& trap, SettingsStore& settings, Environment& environment,
                          WindowHost& host)
{
    trap.step(132, [&] {
        host.setText1(
            settings.read(QLatin1String(SettingsKey::Text1), environment.desktopFolder()));
    });
    trap.step(134, [&] {
        host.setOptionSelected(1, readBoolean(settings.read(QLatin1String(SettingsKey::Option1),
                                                            QStringLiteral("1"))));
    });
    trap.step(136, [&] {
        host.setOptionSelected(2, readBoolean(settings.read(QLatin1String(SettingsKey::Option2),
                                                            QStringLiteral("0"))));
    });
    if (trap.test(138, [&] { return host.option1Selected(); }))
        trap.step(140, [&] { host.setFolderFrameEnabled(true); });
    else
        trap.step(142, [&] { host.setFolderFrameEnabled(false); });
}

void storeOutputOptions(UserInterface& ui, SettingsStore& settings, WindowHost& host,
                        const char* procedure)
{
    runReported(ui, TrapModule::Form1, procedure, [&] {
        settings.write(QLatin1String(SettingsKey::Option1), booleanText(host.option1Selected()));
        settings.write(QLatin1String(SettingsKey::Option2), booleanText(host.option2Selected()));
    });
    host.setFolderFrameEnabled(host.option1Selected());
}

void storeOutputFolder(UserInterface& ui, SettingsStore& settings, WindowHost& host)
{
    runReported(ui, TrapModule::Form1, "Text1_Change",
                [&] { settings.write(QLatin1String(SettingsKey::Text1), host.text1()); });
}

void browseOutputFolder(UserInterface& ui, SettingsStore& settings, WindowHost& host)
{
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton4_Click");
    QString startFolder;
    QString folder;
    trap.step(100, [&] { startFolder = settings.read(QLatin1String(SettingsKey::LastFolderDot)); });
    trap.step(100, [&] {
        folder = BrowseForFolder(ui, host.ownerWindow(), QLatin1String(kBrowsePrompt), startFolder);
    });
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    trap.step(104, [&] { settings.write(QLatin1String(SettingsKey::LastFolderDot), folder); });
    if (trap.test(104, [&] { return !folder.endsWith(kSep); }))
        trap.step(106, [&] { host.setText1(folder + kSep); });
    else
        trap.step(108, [&] { host.setText1(folder); });
}
} // namespace velloran
