#pragma once

#include <QString>

// The figures of one benchmark run, printed as they come: each with the
// baseline measured in the same run, their ratio, the target and PASS/FAIL.
class BenchReport final
{
public:
    enum class Unit
    {
        Seconds,
        Milliseconds,
        Nanoseconds, // costs per file or per row
        MiB,
        Bytes
    };

    // Passes when value / baseline is at most maxRatio.
    void ratioTarget(const QString& figure, double value, double baseline, Unit unit,
                     double maxRatio);
    // Passes when value is at most maxValue (in the figure's unit).
    void limitTarget(const QString& figure, double value, double baseline, Unit unit,
                     double maxValue);
    // Passes when value - baseline is at most maxDelta.
    void deltaTarget(const QString& figure, double value, double baseline, Unit unit,
                     double maxDelta);
    // A figure that could not be measured: it fails.
    void failure(const QString& figure, const QString& why);
    // A figure shown for its own sake, without a target.
    void info(const QString& figure, double value, double baseline, Unit unit);
    void note(const QString& text);
    void section(const QString& title);

    int failures() const { return m_failures; }
    int figures() const { return m_figures; }

private:
    void row(const QString& figure, double value, double baseline, Unit unit, const QString& target,
             const char* result, int ratioDecimals = 3);

    int m_failures = 0;
    int m_figures = 0;
};
