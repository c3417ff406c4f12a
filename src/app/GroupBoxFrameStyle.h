#pragma once

#include <QPixmap>
#include <QProxyStyle>

namespace velloran {

// Fusion, with its group box frame white inside (the window's colour) and
// drawn from Fusion's image, decoded when the program is built. Fusion loads
// that image through QPixmap, which first asks every image plugin whether it
// reads PNG and so loads all of them (and libjpeg) at the window's first
// paint: a millisecond and a quarter of a megabyte of the start, for a frame;
// even Qt's own PNG reader costs the start a sixth of a megabyte.
class GroupBoxFrameStyle final : public QProxyStyle
{
public:
    GroupBoxFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QPixmap m_frame;
};

// Puts GroupBoxFrameStyle in place when the application's style is Fusion;
// any other style is left alone.
void useGroupBoxFrameStyle();

} // namespace velloran
