#pragma once

#include <QByteArray>
#include <QString>

namespace velloran {

// Local file-system encoding of a path.
QByteArray encodePath(const QString& path);

// The path without separators at its end; the root keeps its one.
QString withoutTrailingSeparators(QString path);

// A path that leads through the open folder `folderFd` itself, whatever name
// it has by now, for calls that take a path: nothing that lies above it is
// looked up again.
QString pathThrough(int folderFd);
// The descriptor a path of pathThrough() leads through; -1 for any other path.
int descriptorOfPath(const QString& path);

} // namespace velloran
