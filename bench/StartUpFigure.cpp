// The program's start to its first idle moment against a minimal Qt window,
// both as separate processes.
#include "BenchReport.h"
#include "Figures.h"
#include "Measure.h"

#include <QCoreApplication>

namespace {
constexpr int kRuns = 9;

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
    // Unmeasured, so that both find their libraries in the cache.
    start(window);
    start(minimal);
    start(minimal, {QStringLiteral("--text")});
    QList<double> windowMs, minimalMs, windowPeak, minimalPeak, textMs, textPeak;
    for (int i = 0; i < kRuns; ++i) {
        const Start program = start(window);
        const Start baseline = start(minimal);
        const Start withText = start(minimal, {QStringLiteral("--text")});
        textMs << withText.ms;
        textPeak << withText.peakMiB;
        if (program.ms <= 0 || baseline.ms <= 0 || withText.ms <= 0) {
            report.failure(QStringLiteral("start-up"), QStringLiteral("a probe failed"));
            return;
        }
        windowMs << program.ms;
        minimalMs << baseline.ms;
        windowPeak << program.peakMiB;
        minimalPeak << baseline.peakMiB;
    }
    report.ratioTarget(QStringLiteral("time to the window shown and idle"),
                       Measure::median(windowMs), Measure::median(minimalMs),
                       BenchReport::Unit::Milliseconds, 1.5);
    report.ratioTarget(QStringLiteral("peak memory (VmHWM)"), Measure::median(windowPeak),
                       Measure::median(minimalPeak), BenchReport::Unit::MiB, 1.3);
    // Where the gap comes from: the same minimal window with one line of text.
    report.info(QStringLiteral("minimal window with one line of text: time"),
                Measure::median(textMs), Measure::median(minimalMs),
                BenchReport::Unit::Milliseconds);
    report.info(QStringLiteral("minimal window with one line of text: memory"),
                Measure::median(textPeak), Measure::median(minimalPeak), BenchReport::Unit::MiB);
}
