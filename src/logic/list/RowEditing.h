#pragma once

namespace velloran {

class UserInterface;
class FileListModel;
class WindowHost;

// ListView1_KeyDown with Delete, ListView1_DblClick: removes the selected row
// (1-based; 0 when none is),
// unless a run or a scan holds the hourglass.
void removeSelectedRow(WindowHost& host, int selectedRow);

// PushButton7_Click: empties the list, unless a run or a scan holds the hourglass.
void clearList(UserInterface& ui, WindowHost& host);

// ListView1_MouseMove with a row held: the held row and the row under the
// pointer (both 1-based) swap texts. False when they hold the same text and
// nothing moved; the held row is then still `dragged`.
bool moveDraggedRow(FileListModel& list, int dragged, int target);

// Near an edge of the list the neighbour of the row under the pointer scrolls
// in, so that a row can travel beyond what is shown: the 1-based row to bring
// into view, or 0 for none. `y` is the pointer's height in the list's view.
int rowToReveal(int target, int rowCount, int y, int rowHeight, int viewHeight);

} // namespace velloran
