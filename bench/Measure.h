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
