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
}

void ProgressBar::setProgress(double percent)
{
    if (std::isnan(percent))
        return;
    setValue(int(std::lround(std::clamp(percent, double(minimum()), double(maximum())))));
}
