#pragma once

#include <QPixmap>
#include <QProxyStyle>

namespace velloran {

// Fusion, with a focus indicator that stands out (a line two pixels wide,
// black or white as stands out more from what it is drawn on, where
// Fusion's is a faint one-pixel line, and only after a Tab), and with its
// group box frame white inside (the window's colour) and
// drawn from Fusion's image, decoded when the program is built. Fusion loads
// that image through QPixmap, which first asks every image plugin whether it
// reads PNG and so loads all of them (and libjpeg) at the window's first
// paint: a millisecond and a quarter of a megabyte of the start, for a frame;
// even Qt's own PNG reader costs the start a sixth of a megabyte.
class ProgramStyle final : public QProxyStyle
{
public:
    ProgramStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Of black and white, the one that stands out more from `background`.
    static QColor focusColour(const QColor& background);

private:
    void drawFocus(const QRect& rect, const QColor& background, QPainter* painter) const;
    void drawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const;

    // Every element is drawn through here: the base is looked at once.
    const bool m_onFusion;
    mutable QPixmap m_frame;
};

// Puts ProgramStyle in place when the application's style is Fusion;
// any other style is left alone.
void useProgramStyle();

} // namespace velloran
