#pragma once

namespace velloran {

class UserInterface;
class WindowHost;

// The add-files command (PushButton1_Click): the multi-select open dialog,
// owned by the window, then one row per picked file at the end of the list.
void addFiles(UserInterface& ui, WindowHost& host);

} // namespace velloran
