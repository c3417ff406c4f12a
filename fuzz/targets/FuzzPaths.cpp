#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/fsutil/PathFunctions.h"

using namespace velloran;

namespace {

void checkFolderAndName(const QString& path)
{
    const QString folder = GetFolderPart(path);
    const QString name = GetFileName(path);
    FUZZ_CHECK(path.startsWith(folder));
    FUZZ_CHECK(folder.isEmpty() || folder.endsWith(kSep));
    FUZZ_CHECK(folder.isEmpty() == !path.contains(kSep));
    FUZZ_CHECK(path.endsWith(name));
    FUZZ_CHECK(!name.contains(kSep));
    FUZZ_CHECK(folder + name == path);
}

void checkRemoveExtension(const QString& path)
{
    const QString stem = RemoveExtension(path);
    FUZZ_CHECK(path.startsWith(stem));
    if (stem.size() == path.size()) {
        // Unchanged only when no dot past the first character exists.
        FUZZ_CHECK(path.lastIndexOf(u'.') <= 0);
    } else {
        // Exactly the last dot and what follows it are gone.
        FUZZ_CHECK(!stem.isEmpty());
        FUZZ_CHECK(path[stem.size()] == u'.');
        FUZZ_CHECK(!path.mid(stem.size() + 1).contains(u'.'));
    }
}

// What one pass must give, built run by run: a leading run of separators
// becomes one; every other run of n becomes ceil(n / 2); the rest is kept.
QString expectedCollapse(const QString& path)
{
    QString expected;
    qsizetype i = 0;
    while (i < path.size()) {
        qsizetype end = i;
        while (end < path.size() && (path[end] == kSep) == (path[i] == kSep))
            ++end;
        const qsizetype length = end - i;
        if (path[i] != kSep)
            expected += path.mid(i, length);
        else
            expected += QString(i == 0 ? 1 : (length + 1) / 2, kSep);
        i = end;
    }
    return expected;
}

// The leading run is left out: one pass already makes it a single separator.
qsizetype longestInnerSeparatorRun(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == kSep)
        ++i;
    qsizetype longest = 0;
    qsizetype run = 0;
    for (; i < text.size(); ++i) {
        run = text[i] == kSep ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}

void checkRemoveDoubleBackslashes(const QString& path)
{
    const QString once = RemoveDoubleBackslashes(path);
    FUZZ_CHECK(once == expectedCollapse(path));
    FUZZ_CHECK(!once.startsWith(QString(2, kSep)));
    FUZZ_CHECK(once.size() <= path.size());
    FUZZ_CHECK((once == path) == !path.contains(QString(2, kSep)));
    FUZZ_CHECK(QString(once).remove(kSep) == QString(path).remove(kSep));
    FUZZ_CHECK(once.startsWith(kSep) == path.startsWith(kSep));

    // Each pass halves the longest run, so the passes end; one pass is not
    // enough for three separators in a row and two are not for five.
    const QString twice = RemoveDoubleBackslashes(once);
    FUZZ_CHECK(twice == expectedCollapse(once));
    FUZZ_CHECK(!twice.startsWith(QString(2, kSep)));
    FUZZ_CHECK(twice.contains(QString(2, kSep)) == (longestInnerSeparatorRun(path) >= 5));
    QString settled = twice;
    for (int pass = 3;; ++pass) {
        const QString next = RemoveDoubleBackslashes(settled);
        if (next == settled)
            break;
        FUZZ_CHECK(pass <= 64);
        settled = next;
    }
    FUZZ_CHECK(!settled.contains(QString(2, kSep)));
}

void checkAll(const QString& path)
{
    checkFolderAndName(path);
    checkRemoveExtension(path);
    checkRemoveDoubleBackslashes(path);
}

} // namespace

int FuzzPaths(const uint8_t* data, size_t size)
{
    checkAll(FuzzUtf8Text(data, size));
    checkAll(FuzzUtf16Text(data, size));
    return 0;
}
