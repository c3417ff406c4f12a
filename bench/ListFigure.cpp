// The file list with 100,000 rows: appending, searching, the sample button
// and the memory the rows take.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "Figures.h"
#include "Measure.h"
#include "PairedShell.h"

#include <cstdio>
#include <QCoreApplication>
#include <QPushButton>
#include <QtTest>

using namespace velloran;

namespace {
constexpr int kRows = 100000;
constexpr int kRepeats = 5;
constexpr int kSearches = 21;

// About 60 characters, as a music library's paths are.
QString rowText(int i)
{
    return QStringLiteral("/home/user/Music/Artist Name %1/Album Title %2/%3 - Track Title.ogg")
        .arg(i / 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 10 % 100, 2, 10, QLatin1Char('0'))
        .arg(i % 10 + 1, 2, 10, QLatin1Char('0'));
}

template <typename Work> double millisecondsOf(Work work)
{
    const qint64 start = Measure::nowNs();
    work();
    return double(Measure::nowNs() - start) / 1e6;
}

void emptyList(FileListModel& list)
{
    list.clear();
    QCoreApplication::processEvents();
}

// The sample button, answering No to the offer to open the folder; the rows
// it appended go again afterwards.
double clickSampleButton(BenchWindow& window)
{
    FileListModel& list = window.form().fileList();
    const int before = list.count();
    window.ui.yesNoAnswers.clear();
    const double ms = millisecondsOf([&] {
        QTest::mouseClick(window.control<QPushButton>("PushButton8"), Qt::LeftButton);
        QCoreApplication::processEvents();
    });
    while (list.count() > before)
        list.remove(list.count());
    return ms;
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
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {Measure::kibToMiB(words[0].toLongLong()), Measure::kibToMiB(words[1].toLongLong())};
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
    report.section(QStringLiteral("3. The list at scale: %1 rows of about 60 characters on the "
                                  "window, median of %2")
                       .arg(kRows)
                       .arg(kRepeats));
    QStringList texts;
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        texts << rowText(i);

    PairedShell shell{QString()};
    BenchWindow window(shell);
    FileListModel& list = window.form().fileList();

    QList<double> samplesEmpty;
    for (int r = 0; r < kRepeats; ++r)
        samplesEmpty << clickSampleButton(window);

    QList<double> appends, plainAppends;
    for (int r = 0; r < kRepeats; ++r) {
        emptyList(list);
        appends << millisecondsOf([&] {
            for (const QString& text : std::as_const(texts))
                list.append(text);
            QCoreApplication::processEvents();
        });
        QStringList plain;
        plainAppends << millisecondsOf([&] {
            for (const QString& text : std::as_const(texts))
                plain.append(text);
        });
    }
    if (list.count() != kRows) {
        report.failure(QStringLiteral("appending"), QStringLiteral("rows went missing"));
        return;
    }
    report.limitTarget(QStringLiteral("100,000 appends one by one (vs a QStringList)"),
                       Measure::median(appends), Measure::median(plainAppends),
                       BenchReport::Unit::Milliseconds, 300);

    // Absent, so that every row is compared; as long as the rows and alike
    // up to the last characters.
    const QString absent =
        rowText(kRows - 1).replace(QStringLiteral(".ogg"), QStringLiteral(".oga"));
    QList<double> searches, plainSearches;
    bool found = false;
    for (int r = 0; r < kSearches; ++r) {
        searches << millisecondsOf([&] { found = found || ListContainsItem(list, absent); });
        plainSearches << millisecondsOf([&] { found = found || texts.contains(absent); });
    }
    const bool foundLast = ListContainsItem(list, texts.last());
    if (found || !foundLast) {
        report.failure(QStringLiteral("searching"), QStringLiteral("wrong answer"));
        return;
    }
    report.limitTarget(QStringLiteral("ListContainsItem over all rows (vs QStringList)"),
                       Measure::median(searches), Measure::median(plainSearches),
                       BenchReport::Unit::Milliseconds, 5);

    QList<double> samplesFull;
    for (int r = 0; r < kRepeats; ++r)
        samplesFull << clickSampleButton(window);
    report.info(QStringLiteral("Load Sample Files click (vs an empty list)"),
                Measure::median(samplesFull), Measure::median(samplesEmpty),
                BenchReport::Unit::Milliseconds);
    emptyList(list);

    QList<double> emptyPeak, fullPeak, emptyResident, fullResident;
    for (int r = 0; r < 3; ++r) {
        const Memory empty = childMemory(0);
        const Memory full = childMemory(kRows);
        emptyPeak << empty.peakMiB;
        fullPeak << full.peakMiB;
        emptyResident << empty.residentMiB;
        fullResident << full.residentMiB;
    }
    if (emptyPeak.contains(0) || fullPeak.contains(0)) {
        report.failure(QStringLiteral("memory"), QStringLiteral("a child process failed"));
        return;
    }
    report.deltaTarget(QStringLiteral("peak memory (VmHWM), 100,000 rows vs empty"),
                       Measure::median(fullPeak), Measure::median(emptyPeak),
                       BenchReport::Unit::MiB, 20);
    report.info(QStringLiteral("resident memory (VmRSS) at the end"), Measure::median(fullResident),
                Measure::median(emptyResident), BenchReport::Unit::MiB);
}
