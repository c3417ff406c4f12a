#pragma once

class FileListModel;
class QWidget;
class UserInterface;

// The add-files command (PushButton1_Click): the multi-select open dialog,
// then one row per picked file at the end of the list.
void AddFiles(UserInterface& ui, QWidget* owner, FileListModel& list);
