#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Small measuring tools the benchmarks share.
namespace Measure {
// Nanoseconds on the monotonic clock; comparable across processes.
qint64 nowNs();
double median(QList<double> values);
// A "Vm..." line of /proc/self/status in KiB (VmHWM, VmRSS), or -1.
qint64 statusKiB(const char* field);
double kibToMiB(qint64 kib);

// Processor time (user and system) of this process and of the children it
// has waited for, in nanoseconds.
qint64 processorNs();

// What one piece of work took: the time on the clock, and the processor time
// of this process and of the children it waited for, which the machine's
// other work does not stretch.
struct Cost
{
    double ms = 0;
    double processorMs = 0;
};
template <typename Work> Cost costOf(Work work)
{
    const qint64 wall = nowNs();
    const qint64 processor = processorNs();
    work();
    return {double(nowNs() - wall) / 1e6, double(processorNs() - processor) / 1e6};
}
// The median of each.
Cost median(const QList<Cost>& costs);

// Runs a program found on PATH in `folder` with no input and its output
// thrown away, as the hidden script runs the tools; returns its exit code and
// adds the processor time it used to `usedNs`.
int runQuietly(const QByteArray& program, const QList<QByteArray>& arguments,
               const QByteArray& folder, qint64& usedNs);
// Runs a program and returns what it wrote on its standard output; empty when
// it failed.
QByteArray runCapturing(const QString& program, const QStringList& arguments);

// Makes the folder, readable and writable by us alone, as a work folder
// must be.
QString privateFolder(const QString& path);

// Makes `count` Ogg Vorbis files of `seconds` each as `pattern` (with %1 the
// number), two at a time.
bool makeOggFiles(const QString& pattern, int count, double seconds, QStringList& made);
} // namespace Measure
