/*
 * Prints a benchmark table to standard output, one row per figure, each line flushed at once. The
 * target methods judge a measured value against a ratio, an absolute limit or an allowed increase
 * over its baseline; each counts one figure and counts a failure on a miss. info and note print
 * without counting, and section starts a new table with its own header row.
 */
#include "BenchReport.h"

#include <cstdio>

namespace {
// Decimals shrink as values grow for ms and ns, so that columns stay narrow: 5 ns shows "5.00 ns"
// and 250 ns shows "250 ns".
QString amount(double value, BenchReport::Unit unit)
{
    switch (unit) {
    case BenchReport::Unit::Seconds:
        return QString::number(value, 'f', 2) + QStringLiteral(" s");
    case BenchReport::Unit::Milliseconds:
        return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" ms");
    case BenchReport::Unit::Nanoseconds: {
        const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
        return QString::number(value, 'f', decimals) + QStringLiteral(" ns");
    }
    case BenchReport::Unit::MiB:
        return QString::number(value, 'f', 2) + QStringLiteral(" MiB");
    case BenchReport::Unit::Bytes:
        return QString::number(value, 'f', 0) + QStringLiteral(" B");
    }
    return {};
}

void print(const QString& text)
{
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

void BenchReport::row(const QString& figure, double value, double baseline, Unit unit,
                      const QString& target, const char* result, int ratioDecimals)
{
    // Without a positive baseline the ratio and baseline columns show "-".
    const QString ratio = baseline > 0
                              ? QString::number(value / baseline, 'f', ratioDecimals) + u'x'
                              : QStringLiteral("-");
    // Negative field widths left-align the figure and target columns; the numeric columns are
    // right-aligned.
    print(QStringLiteral("  %1 %2 %3 %4 %5 %6")
              .arg(figure, -50)
              .arg(amount(value, unit), 11)
              .arg(baseline > 0 ? amount(baseline, unit) : QStringLiteral("-"), 11)
              .arg(ratio, 8)
              .arg(target, -12)
              .arg(QLatin1String(result)));
}

void BenchReport::ratioTarget(const QString& figure, double value, double baseline, Unit unit,
                              double maxRatio)
{
    // A baseline of 0 or less always fails the ratio target.
    const double ratio = baseline > 0 ? value / baseline : 0;
    const bool pass = baseline > 0 && ratio <= maxRatio;
    ++m_figures;
    m_failures += pass ? 0 : 1;
    // A fourth decimal where three would show a miss as within the target.
    const int decimals = !pass && QString::number(ratio, 'f', 3).toDouble() <= maxRatio ? 4 : 3;
    row(figure, value, baseline, unit, QStringLiteral("<= %1x").arg(maxRatio),
        pass ? "PASS" : "FAIL", decimals);
}

void BenchReport::limitTarget(const QString& figure, double value, double baseline, Unit unit,
                              double maxValue)
{
    const bool pass = value <= maxValue;
    ++m_figures;
    m_failures += pass ? 0 : 1;
    row(figure, value, baseline, unit, QStringLiteral("<= ") + amount(maxValue, unit),
        pass ? "PASS" : "FAIL");
}

void BenchReport::deltaTarget(const QString& figure, double value, double baseline, Unit unit,
                              double maxDelta)
{
    // Only the increase over the baseline counts; any decrease passes.
    const bool pass = value - baseline <= maxDelta;
    ++m_figures;
    m_failures += pass ? 0 : 1;
    row(figure, value, baseline, unit, QStringLiteral("<= +") + amount(maxDelta, unit),
        pass ? "PASS" : "FAIL");
}

// For a figure that could not be measured at all; it counts as both a figure and a failure.
void BenchReport::failure(const QString& figure, const QString& why)
{
    ++m_figures;
    ++m_failures;
    print(QStringLiteral("  %1 %2").arg(figure, -50).arg(QStringLiteral("FAIL: ") + why));
}

void BenchReport::info(const QString& figure, double value, double baseline, Unit unit)
{
    // Printed with an empty target and result, and not counted.
    row(figure, value, baseline, unit, QString(), "");
}

void BenchReport::note(const QString& text)
{
    print(QStringLiteral("    ") + text);
}

void BenchReport::section(const QString& title)
{
    print(QString());
    print(title);
    print(QStringLiteral("  %1 %2 %3 %4 %5 %6")
              .arg(QStringLiteral("figure"), -50)
              .arg(QStringLiteral("measured"), 11)
              .arg(QStringLiteral("baseline"), 11)
              .arg(QStringLiteral("ratio"), 8)
              .arg(QStringLiteral("target"), -12)
              .arg(QStringLiteral("result")));
}
