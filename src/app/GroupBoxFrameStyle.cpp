#include "app/GroupBoxFrameStyle.h"

#include "app/FusionFrameImage.h"

#include <QApplication>
#include <qdrawutil.h>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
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

GroupBoxFrameStyle::GroupBoxFrameStyle() : QProxyStyle(QStyleFactory::create(kFusion)) {}

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameGroupBox || !isFusion(baseStyle())) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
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

void velloran::useGroupBoxFrameStyle()
{
    if (isFusion(QApplication::style()))
        QApplication::setStyle(new GroupBoxFrameStyle);
}
