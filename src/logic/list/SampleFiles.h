#pragma once

namespace velloran {
class Environment;
class FileListModel;
class SettingsStore;
class UserInterface;
class WindowHost;
} // namespace velloran

// Which files are samples is decided once: the files of "Samples" beside the
// program, stored scrambled as "Snapshot" while that value is still empty.
void RecordSampleList(velloran::Environment& environment, velloran::SettingsStore& settings);

// Appends the recorded samples that exist and are not in the list yet, then
// offers to open the sample folder on the desktop.
void LoadSampleFiles(velloran::UserInterface& ui, velloran::SettingsStore& settings,
                     velloran::Environment& environment, velloran::FileListModel& list);

namespace velloran {
// PushButton8_Click: LoadSampleFiles into the window's list, under the error trap.
void addSampleFiles(UserInterface& ui, SettingsStore& settings, Environment& environment,
                    WindowHost& host);
} // namespace velloran
