#pragma once

#include <QProgressBar>

namespace velloran {

// The progress bar with a caption of its own, shown verbatim: file names may
// hold "%v" or "%p", which QProgressBar's format would replace.
class ProgressBar final : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    QString text() const override { return m_text; }
    void setText(const QString& text);
    // The run hands over an unrounded percentage; the bar shows whole steps.
    void setProgress(double percent);

private:
    QString m_text;
};

} // namespace velloran
