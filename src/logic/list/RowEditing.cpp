/*
 * Carries out the window's edits of the file list: deleting the selected row, clearing the list,
 * swapping rows while dragging, and picking the neighbour row to scroll into view. Deleting and
 * clearing do nothing while the host's pointer shows the hourglass.
 */
#include "logic/list/RowEditing.h"

#include "logic/contracts/BusySigns.h"
#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/WindowHost.h"
#include "logic/list/FileListModel.h"

using namespace velloran;

namespace velloran {
void removeSelectedRow(WindowHost& host, int selectedRow)
{
    FileListModel& list = host.rows();
    if (host.busySigns().MousePointer() == PointerShape::Hourglass || list.count() < 1)
        return;
    if (selectedRow > 0)
        list.remove(selectedRow);
}

void clearList(UserInterface& ui, WindowHost& host)
{
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton7_Click");
    if (trap.test(100, [&] { return host.busySigns().MousePointer() != PointerShape::Hourglass; }))
        trap.step(100, [&] { host.rows().clear(); });
}

bool moveDraggedRow(FileListModel& list, int dragged, int target)
{
    // Both texts are read before either is set, so the second setText still has the dragged row's
    // old text.
    const QString draggedText = list.text(dragged);
    if (draggedText == list.text(target))
        return false;
    list.setText(dragged, list.text(target));
    list.setText(target, draggedText);
    return true;
}

// With the pointer within one row height of the top, row 5 reveals row 4; near the bottom of a
// 9-row list it reveals row 6.
int rowToReveal(int target, int rowCount, int y, int rowHeight, int viewHeight)
{
    if (y < rowHeight && target >= 2)
        return target - 1;
    if (y > viewHeight - rowHeight && rowCount >= target + 1)
        return target + 1;
    return 0;
}
} // namespace velloran
