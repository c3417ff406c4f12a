#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/FileDialogAnswer.h"
#include "platform/RuntimeError.h"

#include <QStringList>

using namespace velloran;

namespace {

const QChar kNul(u'\0');

void checkSplit(const QString& answer)
{
    const QStringList parts = splitFileDialogAnswer(answer);
    if (answer.isEmpty()) {
        FUZZ_CHECK(parts.isEmpty());
        return;
    }
    // Nothing trimmed, nothing dropped.
    FUZZ_CHECK(parts.size() == answer.count(kNul) + 1);
    FUZZ_CHECK(parts.join(kNul) == answer);
}

void checkFits(const QString& answer, int maxFileSize)
{
    bool fits = true;
    try {
        checkFileDialogAnswerFits(answer, maxFileSize);
    } catch (const RuntimeError& error) {
        FUZZ_CHECK(error.number() == ErrorNumber::FileNameBufferTooSmall);
        fits = false;
    }
    // The buffer also holds the terminating NUL.
    FUZZ_CHECK(fits == (answer.size() + 1 <= maxFileSize));
}

// The input's lines are a folder and the names picked in it; NUL cannot be in
// a file name and "/" cannot be in a name.
void checkPackedSelection(const QString& input)
{
    QStringList lines = QString(input).remove(kNul).split(u'\n');
    QString folder = lines.takeFirst();
    if (!folder.startsWith(kSep))
        folder.prepend(kSep);
    if (!folder.endsWith(kSep))
        folder += kSep;
    QStringList names;
    QStringList paths;
    for (const QString& line : lines) {
        names << QString(line).remove(kSep);
        paths << folder + names.last();
    }

    const QString answer = packFileDialogAnswer(paths);
    const QStringList parts = splitFileDialogAnswer(answer);
    checkSplit(answer);
    if (paths.size() <= 1) {
        // One file is its full path; none is the empty answer.
        FUZZ_CHECK(parts == paths);
        return;
    }
    // The folder keeps no trailing separator unless it is the root.
    const QString expectedFolder = folder.size() > 1 ? folder.chopped(1) : folder;
    FUZZ_CHECK(parts.size() == paths.size() + 1);
    FUZZ_CHECK(parts.first() == expectedFolder);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        FUZZ_CHECK(parts[i + 1] == names[i]);
        // The list joins folder and name and removes the root's doubled
        // separator; for a tidy path that is the path picked.
        if (!paths[i].contains(QString(2, kSep)))
            FUZZ_CHECK(RemoveDoubleBackslashes(parts.first() + kSep + parts[i + 1]) == paths[i]);
    }
}

} // namespace

int FuzzFileDialog(const uint8_t* data, size_t size)
{
    const QString text = FuzzUtf8Text(data, size);
    checkSplit(text);
    checkFits(text, size > 0 ? data[0] : 0);
    checkPackedSelection(text);
    return 0;
}
