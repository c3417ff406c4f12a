// velloran-bench [FIGURE...]: measures the figures (all, or those named by
// their numbers 1 to 7) and prints each next to its baseline from the same
// run. Exits with 1 when a figure misses its target.
#include "BenchReport.h"
#include "Figures.h"
#include "Measure.h"

#include <cstdio>
#include <functional>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--list-memory-child"))
        return ListMemoryChild(arguments[1].toInt());
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--cover-memory-child"))
        return CoverMemoryChild(arguments[1], arguments[2]);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--comment-memory-child"))
        return CoverMemoryChild(arguments[1], arguments[2], true);

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fputs("no temporary folder\n", stderr);
        return 2;
    }
    // The start-up probes run the program itself, with its own settings store:
    // theirs is a folder of the benchmark's, never the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    BenchReport report;
    const QList<std::function<void()>> figures = {
        [&] { ConversionOverheadFigure(report, scratch.path()); },
        [&] { FolderScanFigure(report, scratch.path()); },
        [&] { ListAtScaleFigure(report); },
        [&] { StartUpFigure(report); },
        [&] { CostPerItemFigure(report, scratch.path()); },
        [&] { CoverMemoryFigure(report, scratch.path()); },
        [&] { CommentMemoryFigure(report, scratch.path()); },
    };
    const qint64 start = Measure::nowNs();
    for (qsizetype i = 0; i < figures.size(); ++i) {
        if (arguments.isEmpty() || arguments.contains(QString::number(i + 1)))
            figures[i]();
    }
    std::printf("\nMeasured in %.0f s.\n", double(Measure::nowNs() - start) / 1e9);
    // The verdict stays the last line.
    std::printf("%d of %d figures met their targets\n", report.figures() - report.failures(),
                report.figures());
    return report.failures() == 0 ? 0 : 1;
}
