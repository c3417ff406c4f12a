#include "app/ProgressBar.h"

#include <algorithm>
#include <cmath>

using namespace velloran;

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
}

void ProgressBar::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
    // The text is drawn, not a label's: a screen reader learns it from the
    // description, and hears each item as it starts from the change event
    // that setting the description sends.
    setAccessibleDescription(text);
}

void ProgressBar::setProgress(double percent)
{
    if (std::isnan(percent))
        return;
    setValue(int(std::lround(std::clamp(percent, double(minimum()), double(maximum())))));
}
