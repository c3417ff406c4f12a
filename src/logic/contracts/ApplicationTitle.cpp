/*
 * Cuts whole words from the end of the product name. For example, "Alpha Beta Gamma" becomes
 * "Alpha Beta", and then loses more words only while it is over 40 characters.
 */
#include "logic/contracts/ApplicationTitle.h"

using namespace velloran;

namespace {

bool cutLastWord(QString& text)
{
    const qsizetype space = text.lastIndexOf(u' ');
    if (space < 0)
        return false;
    text.truncate(space);
    return true;
}

} // namespace

QString velloran::applicationTitleFor(const QString& productName)
{
    constexpr qsizetype kLongest = 40;
    QString title = productName;
    cutLastWord(title);
    while (title.size() > kLongest && cutLastWord(title)) {
    }
    return title;
}
