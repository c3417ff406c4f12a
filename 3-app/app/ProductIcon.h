#pragma once

#include <QIcon>

// The program's own icon, in every size the build renders from its drawing.
QIcon ProductIcon();
