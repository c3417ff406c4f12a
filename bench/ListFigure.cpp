// The file list with 100,000 rows and with 1,000,000: appending, searching,
// the sample button and the memory the rows take, and how each grows per row.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "Figures.h"
#include "Measure.h"
#include "PairedShell.h"

#include <cstdio>
#include <QCoreApplication>
#include <QPushButton>
#include <QtTest>
#include <vector>

using namespace velloran;

namespace {
// Two list sizes a factor of ten apart. Appends and clicks are repeated 5 times, searches 21
// times, and memory children 3 times per size.
constexpr int kSmallRows = 100000;
constexpr int kLargeRows = 1000000;
constexpr int kRepeats = 5;
constexpr int kSearches = 21;
constexpr int kMemoryRuns = 3;

// About 60 characters, as a music library's paths are; unique up to a
// million rows.
QString rowText(int i)
{
    // For i = 123456 the parts are Artist Name 123, Album Title 45 and 07 (6 + 1). Since i =
    // 1000·a + 10·b + c with b under 100 and c under 10, no two i below a million share a text.
    return QStringLiteral("/home/user/Music/Artist Name %1/Album Title %2/%3 - Track Title.ogg")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 10 % 100, 2, 10, QLatin1Char('0'))
        .arg(i % 10 + 1, 2, 10, QLatin1Char('0'));
}

void emptyList(FileListModel& list)
{
    // Events are processed so the view has caught up with the clear before anything else is timed.
    list.clear();
    QCoreApplication::processEvents();
}

// The sample button, answering No to the offer to open the folder; the rows
// it appended go again afterwards.
Measure::Cost clickSampleButton(BenchWindow& window)
{
    FileListModel& list = window.form().fileList();
    const int before = list.count();
    window.ui.yesNoAnswers.clear();
    const Measure::Cost cost = Measure::costOf([&] {
        QTest::mouseClick(window.control<QPushButton>("PushButton8"), Qt::LeftButton);
        QCoreApplication::processEvents();
    });
    // Rows are removed until the count is back where it was, so the sample rows never reach the
    // next measurement.
    while (list.count() > before)
        list.remove(list.count());
    return cost;
}

Measure::Cost medianClick(BenchWindow& window)
{
    QList<Measure::Cost> clicks;
    for (int r = 0; r < kRepeats; ++r)
        clicks << clickSampleButton(window);
    return Measure::median(clicks);
}

// The volatile store keeps the compiler from dropping the summing loop in evictCaches.
volatile quint64 evictionSum; // kept, so that the reads are made

// Reads through far more memory than the processor's caches hold: a search
// that follows finds its rows in main memory at any size, as after other work.
void evictCaches()
{
    // 512 << 20 >> 3 = 67,108,864 values of eight bytes, 512 MiB in all, allocated on the first
    // call only.
    static const std::vector<quint64> filler(std::size_t(512) << 20 >> 3, 1);
    quint64 sum = 0;
    for (std::size_t i = 0; i < filler.size(); i += 8) // one read per cache line
        sum += filler[i];
    evictionSum = sum;
}

struct Memory
{
    double peakMiB = 0;
    double residentMiB = 0;
};

Memory childMemory(int rows)
{
    const QByteArray out =
        Measure::runCapturing(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--list-memory-child"), QString::number(rows)});
    // The child prints two numbers in KiB, peak then resident. Any other output yields zeros,
    // which the caller treats as a failed child.
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {Measure::kibToMiB(words[0].toLongLong()), Measure::kibToMiB(words[1].toLongLong())};
}

// Medians of the window's list with `rows` rows, each next to a QStringList
// doing the same.
struct ListCosts
{
    int rows = 0;
    Measure::Cost append;
    Measure::Cost plainAppend;
    Measure::Cost search;
    Measure::Cost plainSearch;
    Measure::Cost click;
    Memory memory;
};

// False, with the figure failed, when the list went wrong.
bool measureList(BenchReport& report, BenchWindow& window, ListCosts& costs)
{
    const int rows = costs.rows;
    QStringList texts;
    // All row texts are made before any timing, so formatting them is never counted.
    texts.reserve(rows);
    for (int i = 0; i < rows; ++i)
        texts << rowText(i);
    FileListModel& list = window.form().fileList();

    QList<Measure::Cost> appends, plainAppends;
    for (int r = 0; r < kRepeats; ++r) {
        // Each repeat starts from an empty list and a fresh QStringList. Processing events inside
        // the timed span counts the view's catching up as part of appending.
        emptyList(list);
        appends << Measure::costOf([&] {
            for (const QString& text : std::as_const(texts))
                list.append(text);
            QCoreApplication::processEvents();
        });
        QStringList plain;
        plainAppends << Measure::costOf([&] {
            for (const QString& text : std::as_const(texts))
                plain.append(text);
        });
    }
    if (list.count() != rows) {
        report.failure(QStringLiteral("appending %L1 rows").arg(rows),
                       QStringLiteral("rows went missing"));
        return false;
    }
    costs.append = Measure::median(appends);
    costs.plainAppend = Measure::median(plainAppends);

    // Absent, so that every row is compared; as long as the rows and alike
    // up to the last characters.
    const QString absent =
        rowText(rows - 1).replace(QStringLiteral(".ogg"), QStringLiteral(".oga"));
    QList<Measure::Cost> searches, plainSearches;
    // found is ORed across searches so their results are used. A true result already fails the
    // figure below.
    bool found = false;
    for (int r = 0; r < kSearches; ++r) {
        evictCaches();
        searches << Measure::costOf([&] { found = found || ListContainsItem(list, absent); });
        evictCaches();
        plainSearches << Measure::costOf([&] { found = found || texts.contains(absent); });
    }
    // The absent text must not be found and the last row must be, or the search is wrong.
    if (found || !ListContainsItem(list, texts.last())) {
        report.failure(QStringLiteral("searching %L1 rows").arg(rows),
                       QStringLiteral("wrong answer"));
        return false;
    }
    costs.search = Measure::median(searches);
    costs.plainSearch = Measure::median(plainSearches);
    // The click is measured with the rows present, then the list is emptied for the next size.
    costs.click = medianClick(window);
    emptyList(list);
    return true;
}

// A target of 0 is none: the size is shown for its own sake.
void reportList(BenchReport& report, const ListCosts& costs, double emptyClickMs,
                const Memory& empty, double maxAppendMs, double maxSearchMs, double maxMiB)
{
    const QString rows = QStringLiteral("%L1").arg(costs.rows);
    const auto ms = BenchReport::Unit::Milliseconds;
    const QString appends = rows + QStringLiteral(" appends one by one (vs a QStringList)");
    const QString search = QStringLiteral("ListContainsItem, %1 rows (vs QStringList)").arg(rows);
    // The million-row call passes targets of 0, making its append and search rows information
    // only; the memory delta always has a target.
    if (maxAppendMs > 0)
        report.limitTarget(appends, costs.append.ms, costs.plainAppend.ms, ms, maxAppendMs);
    else
        report.info(appends, costs.append.ms, costs.plainAppend.ms, ms);
    if (maxSearchMs > 0)
        report.limitTarget(search, costs.search.ms, costs.plainSearch.ms, ms, maxSearchMs);
    else
        report.info(search, costs.search.ms, costs.plainSearch.ms, ms);
    report.info(QStringLiteral("Load Sample Files click, %1 rows (vs empty)").arg(rows),
                costs.click.ms, emptyClickMs, ms);
    report.deltaTarget(QStringLiteral("peak memory (VmHWM), %1 rows vs empty").arg(rows),
                       costs.memory.peakMiB, empty.peakMiB, BenchReport::Unit::MiB, maxMiB);
    report.info(QStringLiteral("resident memory (VmRSS) at the end"), costs.memory.residentMiB,
                empty.residentMiB, BenchReport::Unit::MiB);
}
} // namespace

int ListMemoryChild(int rows)
{
    PairedShell shell{QString()};
    BenchWindow window(shell);
    FileListModel& list = window.form().fileList();
    for (int i = 0; i < rows; ++i)
        list.append(rowText(i));
    QCoreApplication::processEvents();
    std::printf("%lld %lld\n", Measure::statusKiB("VmHWM"), Measure::statusKiB("VmRSS"));
    return list.count() == rows ? 0 : 1;
}

void ListAtScaleFigure(BenchReport& report)
{
    report.section(QStringLiteral("3. The list at scale: 100,000 then 1,000,000 rows of about 60 "
                                  "characters on the window, median of %1")
                       .arg(kRepeats));
    report.note(QStringLiteral("Searches start with the rows out of the caches; costs per row are "
                               "processor time."));
    PairedShell shell{QString()};
    BenchWindow window(shell);
    const Measure::Cost emptyClick = medianClick(window);
    ListCosts small, large;
    small.rows = kSmallRows;
    large.rows = kLargeRows;
    if (!measureList(report, window, small) || !measureList(report, window, large))
        return;

    // Separate processes, the empty list's next to the full ones'.
    QList<double> peaks[3], residents[3];
    // Each round runs the empty, small and large children in turn, with k indexing them as 0, 1
    // and 2, so the sizes meet alike conditions.
    for (int r = 0; r < kMemoryRuns; ++r) {
        int k = 0;
        for (const int rows : {0, kSmallRows, kLargeRows}) {
            const Memory memory = childMemory(rows);
            if (memory.peakMiB <= 0) {
                report.failure(QStringLiteral("memory"), QStringLiteral("a child process failed"));
                return;
            }
            peaks[k] << memory.peakMiB;
            residents[k++] << memory.residentMiB;
        }
    }
    const Memory empty{Measure::median(peaks[0]), Measure::median(residents[0])};
    small.memory = {Measure::median(peaks[1]), Measure::median(residents[1])};
    large.memory = {Measure::median(peaks[2]), Measure::median(residents[2])};

    // For 100,000 rows the targets are 300 ms to append, 5 ms to search and 20 MiB above empty;
    // for a million rows there is only 150 MiB.
    reportList(report, small, emptyClick.ms, empty, 300, 5, 20);
    reportList(report, large, emptyClick.ms, empty, 0, 0, 150);

    const QString growth =
        QStringLiteral("per row, %L1 vs %L2 rows").arg(kLargeRows).arg(kSmallRows);
    // Growth uses processor time: for example, 300 ms over 100,000 rows is 3,000 ns per row.
    const auto perRowNs = [](double ms, int rows) { return ms * 1e6 / rows; };
    // Bytes per row above the empty window: 20 MiB over 100,000 rows is 20 × 1,048,576 / 100,000 ≈
    // 210 bytes.
    const auto perRowBytes = [&empty](const ListCosts& costs) {
        return (costs.memory.peakMiB - empty.peakMiB) * 1024 * 1024 / costs.rows;
    };
    // The large list's cost per row may be at most 1.5 times the small list's.
    report.ratioTarget(
        QStringLiteral("append ") + growth, perRowNs(large.append.processorMs, kLargeRows),
        perRowNs(small.append.processorMs, kSmallRows), BenchReport::Unit::Nanoseconds, 1.5);
    report.ratioTarget(
        QStringLiteral("search ") + growth, perRowNs(large.search.processorMs, kLargeRows),
        perRowNs(small.search.processorMs, kSmallRows), BenchReport::Unit::Nanoseconds, 1.5);
    report.ratioTarget(QStringLiteral("peak memory ") + growth, perRowBytes(large),
                       perRowBytes(small), BenchReport::Unit::Bytes, 1.5);
    // The empty click is subtracted first, leaving only the part of the click that depends on the
    // rows.
    report.info(QStringLiteral("sample click ") + growth,
                perRowNs(large.click.processorMs - emptyClick.processorMs, kLargeRows),
                perRowNs(small.click.processorMs - emptyClick.processorMs, kSmallRows),
                BenchReport::Unit::Nanoseconds);
}
