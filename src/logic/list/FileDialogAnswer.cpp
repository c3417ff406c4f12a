/*
 * Packs picked paths into one multi-select answer (the folder, then each file name after a NUL)
 * and splits it back. It also checks the answer against a size limit and turns a "|"-separated
 * filter string into Qt name filters.
 */
#include "logic/list/FileDialogAnswer.h"

#include "logic/fsutil/PathFunctions.h"
#include "platform/RuntimeError.h"

using namespace velloran;

QString velloran::packFileDialogAnswer(const QStringList& paths)
{
    // A single path comes back whole; no paths give an empty string.
    if (paths.size() <= 1)
        return paths.value(0);
    QString folder = GetFolderPart(paths.first());
    // Only the root keeps its separator: "/a/" becomes "/a", and "/" stays "/".
    if (folder.size() > 1)
        folder.chop(1);
    QString answer = folder;
    for (const QString& path : paths)
        answer += QChar(u'\0') + GetFileName(path);
    return answer;
}

void velloran::checkFileDialogAnswerFits(const QString& answer, int maxFileSize)
{
    // An answer exactly as long as the limit already fails.
    if (answer.size() >= maxFileSize)
        throw RuntimeError(ErrorNumber::FileNameBufferTooSmall,
                           QStringLiteral("The FileName buffer is too small to store the "
                                          "selected file name(s)."));
}

QStringList velloran::splitFileDialogAnswer(const QString& answer)
{
    if (answer.isEmpty())
        return {};
    return answer.split(QChar(u'\0'), Qt::KeepEmptyParts);
}

QStringList velloran::fileDialogNameFilters(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    // A trailing part with no pair, such as the empty one after a final "|", is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(u';', u' ').trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt takes the patterns from the parentheses of the description.
        const QString shown = u'(' + patterns + u')';
        // "Ogg Files (*.ogg)" already shows "(*.ogg)", so it is kept as it is.
        filters << (description.contains(shown) ? description : description + u' ' + shown);
    }
    return filters;
}
