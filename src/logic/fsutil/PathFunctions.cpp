#include "logic/fsutil/PathFunctions.h"

using namespace velloran;

QString GetFolderPart(const QString& path)
{
    const qsizetype p = path.lastIndexOf(kSep);
    return p >= 0 ? path.left(p + 1) : QString();
}

QString RemoveExtension(const QString& path)
{
    // The search runs over the whole path: a dot in a folder name counts when
    // the file name has none. A dot only at the very start is no extension.
    const qsizetype p = path.lastIndexOf(u'.');
    return p >= 1 ? path.left(p) : path;
}

QString GetFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(kSep) + 1);
}

namespace {
// One left-to-right pass, matches do not overlap: three separators become two.
QString collapseDoubled(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == kSep && i + 1 < text.size() && text[i + 1] == kSep)
            ++i;
    }
    return out;
}
} // namespace

QString RemoveDoubleBackslashes(const QString& path)
{
    if (path.startsWith(kSep)) {
        // There are no network paths here: a leading run becomes one separator.
        qsizetype i = 1;
        while (i < path.size() && path[i] == kSep)
            ++i;
        return kSep + collapseDoubled(QStringView(path).mid(i));
    }
    return collapseDoubled(path);
}
