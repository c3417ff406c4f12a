#pragma once

#include <QStringList>

class QMimeData;

namespace velloran {

class Environment;
class UserInterface;
class WindowHost;

// The paths of a drop that carries a list of local files; empty for any other
// drop (text, images, web addresses), which the list refuses.
QStringList droppedFilePaths(const QMimeData* data);

// ListView1_OLEDragDrop: appends each dropped file as it is, and every file of
// each dropped folder's tree, in the order of the drop. The folder scan reports
// its own errors; any other error ends the drop and reaches the caller.
void dropFiles(UserInterface& ui, Environment& environment, WindowHost& host,
               const QStringList& paths);

} // namespace velloran
