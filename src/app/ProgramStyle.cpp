#include "app/ProgramStyle.h"

#include "app/FusionFrameImage.h"

#include <cmath>
#include <QAbstractButton>
#include <QApplication>
#include <qdrawutil.h>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>

using namespace velloran;

namespace {
const auto kFusion = QStringLiteral("fusion");
// Fusion's gap between the top of the box and its frame, and the image's
// border widths.
constexpr int kTopMargin = 3;
constexpr int kImageBorder = 6;
// The frame's line and its light edge.
constexpr int kFrameLine = 2;

bool isFusion(const QStyle* style)
{
    return style && style->name().compare(kFusion, Qt::CaseInsensitive) == 0;
}
} // namespace

ProgramStyle::ProgramStyle()
    : QProxyStyle(QStyleFactory::create(kFusion)), m_onFusion(isFusion(baseStyle()))
{
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    if (!m_onFusion) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PE_FrameGroupBox:
        drawGroupBoxFrame(option, painter, widget);
        return;
    case PE_FrameFocusRect: {
        // Item views say what the row is drawn on; elsewhere it is the
        // control's face (a button's) or the window.
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        QColor background = focus ? focus->backgroundColor : QColor();
        if (!background.isValid())
            background = option->palette.color(qobject_cast<const QAbstractButton*>(widget) &&
                                                       !qobject_cast<const QRadioButton*>(widget)
                                                   ? QPalette::Button
                                                   : QPalette::Window);
        drawFocus(option->rect, background, painter);
        return;
    }
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option->state & State_HasFocus)
            drawFocus(option->rect, option->palette.color(QPalette::Base), painter);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion marks a focused button by its outline's colour alone.
    if (element == CE_PushButtonBevel && m_onFusion && (option->state & State_HasFocus))
        drawFocus(subElementRect(SE_PushButtonFocusRect, option, widget),
                  option->palette.color(QPalette::Button), painter);
}

QColor ProgramStyle::focusColour(const QColor& background)
{
    // Relative luminance as WCAG defines it; black stands out more exactly
    // when the background's is above the point where both contrasts match.
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const qreal luminance = 0.2126 * linear(background.redF()) +
                            0.7152 * linear(background.greenF()) +
                            0.0722 * linear(background.blueF());
    return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? QColor(Qt::black)
                                                                  : QColor(Qt::white);
}

void ProgramStyle::drawFocus(const QRect& rect, const QColor& background, QPainter* painter) const
{
    constexpr int kWidth = 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    QPen pen(focusColour(background), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawRect(
        QRectF(rect).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    painter->restore();
}

void ProgramStyle::drawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (m_frame.isNull()) {
        using namespace fusionFrame;
        m_frame = QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(kPixels), kWidth,
                                            kHeight, QImage::Format_ARGB32_Premultiplied));
    }
    // A box without a title or check box has its frame right at the top;
    // otherwise the frame starts below the title line.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    int top = kTopMargin;
    if (!box || box->isCheckable() || !box->title().isEmpty())
        top += qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                    option->fontMetrics.height());
    const QMargins border(kImageBorder, kImageBorder, kImageBorder, kImageBorder);
    const QRect frame = option->rect.adjusted(0, top, 0, 0);
    qDrawBorderPixmap(painter, frame, border, m_frame);
    // The image's inside is a faint grey; the frames take the window's colour
    // inside their line, as the design's white look has them.
    painter->fillRect(frame.adjusted(kFrameLine, kFrameLine, -kFrameLine, -kFrameLine),
                      option->palette.color(QPalette::Window));
}

void velloran::useProgramStyle()
{
    if (isFusion(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);
}
