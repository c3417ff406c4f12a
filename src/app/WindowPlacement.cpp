#include "app/WindowPlacement.h"

#include <algorithm>
#include <QScreen>
#include <QWidget>

using namespace velloran;

QPoint velloran::framePosition(const QSize& frameSize, const QRect& available)
{
    const QPoint centred(available.left() + (available.width() - frameSize.width()) / 2,
                         available.top() + (available.height() - frameSize.height()) / 2);
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

void velloran::placeOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    // move() places the frame, not the inside: the window manager then keeps
    // the title bar where it was asked for. Before the first show the frame is
    // not known yet and counts as the inside.
    window.move(framePosition(window.frameGeometry().size(), screen->availableGeometry()));
}
