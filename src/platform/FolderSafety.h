#pragma once

#include "platform/Expected.h"

#include <QString>

namespace velloran {

// Whether nobody but root and the user can change the folders that lead to
// `path`: every folder its name passes through, links followed, up to and
// including the folder that holds it. Such a folder belongs to root or the
// user, and neither group nor others may write it unless its sticky bit keeps
// them to their own entries (as /tmp); a link on the way in such a folder
// belongs to root or the user, since its owner could replace it. Nothing when
// so; else which folder, and why, in plain words.
Expected<void> checkFoldersAbove(const QString& path);

} // namespace velloran
