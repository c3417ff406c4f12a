/*
 * Timing, memory and process helpers for the benchmarks: monotonic clock readings, medians, fields
 * of /proc/self/status, and processor time from getrusage summed over this process and its reaped
 * children. runQuietly spawns a program found on PATH, hidden, and reaps it with wait4 so that its
 * own usage can be added to a running total the caller keeps; runCapturing uses QProcess and keeps
 * its standard output. makeOggFiles splits the fixture encoding between the calling thread and one
 * QThread, which share an atomic index so that each file is claimed once.
 */
#include "Measure.h"

#include "platform/Spawn.h"
#include "support/AudioFixtures.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

namespace Measure {

qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken by value so that sorting leaves the caller's list as it was; an empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    // An odd size takes the middle value; an even one averages the two middle values, so {1, 2, 3,
    // 4} gives middle 2 and (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon makes only the whole field name match, so "VmRSS" does not match a longer name
    // that begins with it.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double kibToMiB(qint64 kib)
{
    return double(kib) / 1024.0;
}

namespace {
qint64 nanoseconds(const timeval& time)
{
    // Microseconds are scaled by 1000 to join the seconds in nanoseconds.
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_usec) * 1000;
}

qint64 processorNs(const rusage& usage)
{
    return nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime);
}
} // namespace

qint64 processorNs()
{
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    // RUSAGE_CHILDREN counts only children already waited for, so a child still running adds
    // nothing until it is reaped.
    return processorNs(self) + processorNs(children);
}

Cost median(const QList<Cost>& costs)
{
    QList<double> ms, processorMs;
    for (const Cost& cost : costs) {
        ms << cost.ms;
        processorMs << cost.processorMs;
    }
    // Each median is taken on its own, so the two figures may come from different runs.
    return {median(ms), median(processorMs)};
}

int runQuietly(const QByteArray& program, const QList<QByteArray>& arguments,
               const QByteArray& folder, qint64& usedNs)
{
    // Found on PATH at every start, as posix_spawnp would.
    const QString path = QStandardPaths::findExecutable(QFile::decodeName(program));
    if (path.isEmpty())
        return -1;
    velloran::SpawnOptions options;
    options.workingFolder = folder;
    options.hidden = true;
    const velloran::Expected<pid_t> spawned = velloran::spawnProcess(
        QFile::encodeName(path), QList<QByteArray>{program} + arguments, options);
    if (!spawned)
        return -1;
    const pid_t pid = *spawned;
    int status = 0;
    rusage usage{};
    // wait4 is retried when a signal interrupts it; any other error returns -1 and adds no time.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // The usage wait4 fills in is this child's alone, which gives the cost of this one call.
    usedNs += processorNs(usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray runCapturing(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // Two minutes at most; a timeout, a crash or a nonzero exit all give an empty result, the same
    // as a program that succeeded and wrote nothing.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QString privateFolder(const QString& path)
{
    // chmod sets 0700 also on a folder that already existed.
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

bool makeOggFiles(const QString& pattern, int count, double seconds, QStringList& made)
{
    made.clear();
    // Made here: two encoders making the folder at once trip over each other.
    if (!QDir().mkpath(QFileInfo(pattern).path()))
        return false;
    for (int i = 0; i < count; ++i)
        made << pattern.arg(i + 1, 3, 10, QLatin1Char('0'));
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        // next++ claims an index atomically, so each file is written by one thread only and the
        // loop ends once the claimed index reaches count.
        for (int i = next++; i < count; i = next++) {
            // Different tones, so that no two files are alike.
            if (!AudioFixtures::writeOgg(made[i], seconds, 220.0 + 7.0 * i))
                ok = false;
        }
    };
    // A QThread, not a bare thread: QProcess wants an event dispatcher.
    std::unique_ptr<QThread> other(QThread::create(worker));
    // The calling thread does the same work alongside, then waits, so made and ok are read only
    // after both threads have finished.
    other->start();
    worker();
    other->wait();
    return ok;
}

} // namespace Measure
