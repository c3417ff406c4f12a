#pragma once

class UserInterface;
class WindowHost;

// The add-files command (PushButton1_Click): the multi-select open dialog,
// owned by the window, then one row per picked file at the end of the list.
void AddFiles(UserInterface& ui, WindowHost& host);
