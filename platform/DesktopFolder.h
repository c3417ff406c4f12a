#pragma once

#include <QString>

// The desktop folder followed by the separator: the XDG desktop folder when
// it exists, else the home folder; empty when neither can be determined.
QString GetDesktopFolder();
