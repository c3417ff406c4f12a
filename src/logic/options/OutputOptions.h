#pragma once

namespace velloran {

class Environment;
class ErrorTrap;
class SettingsStore;
class UserInterface;
class WindowHost;

// Where the results go: "Save results to this folder:" (Option1) with the
// folder in Text1, or "Save results in folder of original file" (Option2).
// The store keeps both options and the folder text; the window shows them.
// The last statements of Form_Load (labels 132 to 142): the options and the
// folder as the store holds them, the desktop folder when it holds none.
void restoreOutputOptions(ErrorTrap& trap, SettingsStore& settings, Environment& environment,
                          WindowHost& host);

// Option1_Click, Option2_Click: both options stored, the folder box enabled
// with the first. `procedure` names the handler in a failure's report.
void storeOutputOptions(UserInterface& ui, SettingsStore& settings, WindowHost& host,
                        const char* procedure);

// Text1_Change: the folder text stored as it is now.
void storeOutputFolder(UserInterface& ui, SettingsStore& settings, WindowHost& host);

// PushButton4_Click: the folder dialog, starting where it last ended; the
// chosen folder goes into the folder box with a separator at its end.
void browseOutputFolder(UserInterface& ui, SettingsStore& settings, WindowHost& host);

} // namespace velloran
