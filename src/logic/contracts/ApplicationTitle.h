#pragma once

#include <QString>

namespace velloran {

inline constexpr auto kProductName = "Velloran";

// The product name shortened by whole words from its end: the last word goes
// once, then more while the result is longer than 40 characters. A name
// without a space stays whole.
QString applicationTitleFor(const QString& productName);

// The caption of every message box without a title of its own. The start-up
// sets it; the dialogs read it.
class ApplicationTitle final
{
public:
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

} // namespace velloran
