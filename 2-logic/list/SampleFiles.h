#pragma once

class Environment;
class FileListModel;
class SettingsStore;
class UserInterface;
class WindowHost;

// Which files are samples is decided once: the files of "Samples" beside the
// program, stored scrambled as "Snapshot" while that value is still empty.
void RecordSampleList(Environment& environment, SettingsStore& settings);

// Appends the recorded samples that exist and are not in the list yet, then
// offers to open the sample folder on the desktop.
void LoadSampleFiles(UserInterface& ui, SettingsStore& settings, Environment& environment,
                     FileListModel& list);

// PushButton8_Click: LoadSampleFiles into the window's list, under the error trap.
void LoadSampleFilesCommand(UserInterface& ui, SettingsStore& settings, Environment& environment,
                            WindowHost& host);
