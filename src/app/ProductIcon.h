#pragma once

#include <QIcon>

namespace velloran {

// The program's own icon, in every size the build renders from its drawing.
QIcon productIcon();

} // namespace velloran
