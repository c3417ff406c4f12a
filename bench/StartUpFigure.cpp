// The program's start to its first idle moment against a minimal Qt window
// with one line of text, and the same window empty for reference, each as a
// separate process.
#include "BenchReport.h"
#include "Figures.h"
#include "Measure.h"

#include <QCoreApplication>

namespace {
// Starts are a few milliseconds long and a busy machine swings them: a
// larger sample steadies the median.
constexpr int kRuns = 31;

struct Start
{
    double ms = 0;
    double peakMiB = 0;
};

Start start(const QString& probe, const QStringList& options = {})
{
    const QString program = QCoreApplication::applicationDirPath() + u'/' + probe;
    const QByteArray out =
        Measure::runCapturing(program, QStringList{QString::number(Measure::nowNs())} + options)
            .trimmed();
    const QList<QByteArray> words = out.split(' ');
    if (words.size() != 2)
        return {};
    return {words[0].toDouble() / 1e6, Measure::kibToMiB(words[1].toLongLong())};
}
} // namespace

void StartUpFigure(BenchReport& report)
{
    report.section(QStringLiteral("4. Start-up to the first idle moment, offscreen, median of %1 "
                                  "starts each")
                       .arg(kRuns));
    const QString window = QStringLiteral("velloran-startup-window");
    const QString minimal = QStringLiteral("velloran-startup-minimal");
    const QStringList text{QStringLiteral("--text")};
    // Unmeasured, so that all three find their libraries in the cache.
    start(window);
    start(minimal);
    start(minimal, text);
    QList<double> windowMs, emptyMs, textMs, windowPeak, emptyPeak, textPeak;
    for (int i = 0; i < kRuns; ++i) {
        const Start program = start(window);
        const Start empty = start(minimal);
        const Start withText = start(minimal, text);
        if (program.ms <= 0 || empty.ms <= 0 || withText.ms <= 0) {
            report.failure(QStringLiteral("start-up"), QStringLiteral("a probe failed"));
            return;
        }
        windowMs << program.ms;
        emptyMs << empty.ms;
        textMs << withText.ms;
        windowPeak << program.peakMiB;
        emptyPeak << empty.peakMiB;
        textPeak << withText.peakMiB;
    }
    // The time against a window that draws text too, as the program's must:
    // the fonts cost an empty window's start more than half again.
    report.ratioTarget(QStringLiteral("time vs the window with one line of text"),
                       Measure::median(windowMs), Measure::median(textMs),
                       BenchReport::Unit::Milliseconds, 1.3);
    report.ratioTarget(QStringLiteral("peak memory (VmHWM) vs the empty window"),
                       Measure::median(windowPeak), Measure::median(emptyPeak),
                       BenchReport::Unit::MiB, 1.3);
    report.info(QStringLiteral("the window with one line of text vs empty: time"),
                Measure::median(textMs), Measure::median(emptyMs), BenchReport::Unit::Milliseconds);
    report.info(QStringLiteral("the window with one line of text vs empty: memory"),
                Measure::median(textPeak), Measure::median(emptyPeak), BenchReport::Unit::MiB);
    report.info(QStringLiteral("the program's time vs the empty window"), Measure::median(windowMs),
                Measure::median(emptyMs), BenchReport::Unit::Milliseconds);
}
