/*
 * Stores the pointer shape and signals it so the window can show it.
 */
#include "logic/contracts/BusySigns.h"

using namespace velloran;

void BusySigns::SetMousePointer(PointerShape shape)
{
    m_mousePointer = shape;
    Q_EMIT mousePointerSet(shape);
}
