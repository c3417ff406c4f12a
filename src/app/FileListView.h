#pragma once

#include <QTreeView>

namespace velloran {

// The file list's view. Empty, it has no row to show the focus on, and the
// window starts with the focus on it: it then frames itself instead.
class FileListView final : public QTreeView
{
    Q_OBJECT

public:
    using QTreeView::QTreeView;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool showsFocusFrame() const;
    // The current row as the focus of assistive technology.
    void tellOfCurrentRow();
};

} // namespace velloran
