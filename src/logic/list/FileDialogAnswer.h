#pragma once

#include <QString>
#include <QStringList>

namespace velloran {

// The file-open dialog's answer as the Windows dialog packs it: one file is
// its full path; several are their folder ("/" for the root, others without
// a trailing separator), then each name, separated by NUL, with no separator
// at the end. No files give the empty text.
QString packFileDialogAnswer(const QStringList& paths);

// Throws RuntimeError 20476 when the packed answer does not fit a buffer of
// maxFileSize characters (its terminating NUL included).
void checkFileDialogAnswerFits(const QString& answer, int maxFileSize);

// Splits an answer at every NUL, plainly: nothing trimmed, nothing dropped.
// The empty answer has no parts.
QStringList splitFileDialogAnswer(const QString& answer);

// "Ogg Files (*.ogg)|*.ogg|" → {"Ogg Files (*.ogg)"}: the Windows filter
// string as Qt name filters.
QStringList fileDialogNameFilters(const QString& windowsFilter);

} // namespace velloran
