#include "app/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <QScreen>
#include <QWidget>

using namespace velloran;

QPoint velloran::framePosition(const QSize& frameSize, const QRect& available)
{
    const QPoint centred(available.left() + (available.width() - frameSize.width()) / 2,
                         available.top() + (available.height() - frameSize.height()) / 2);
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

qreal velloran::layoutScale(const QSize& designSize, const QSize& frameExtra,
                            const QRect& available)
{
    constexpr qreal kSmallest = 0.5;
    if (designSize.isEmpty() || available.isEmpty())
        return 1;
    // A pixel to spare each way: the scaled sizes round to whole pixels.
    const qreal across = qreal(available.width() - frameExtra.width() - 1) / designSize.width();
    const qreal down = qreal(available.height() - frameExtra.height() - 1) / designSize.height();
    const qreal fit = std::min({qreal(1), across, down});
    // Whole hundredths, rounded down: a scale that rounds up could leave the
    // last pixel row off the screen.
    return std::max(kSmallest, std::floor(fit * 100) / 100);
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
