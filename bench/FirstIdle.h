#pragma once

#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <QWidget>
#include <time.h>

// What both start-up probes do once their window is shown: wait until it is
// exposed, and at the first idle moment print the time since the launcher
// read its clock (passed as the first argument, monotonic nanoseconds) and
// the peak memory, then end.
namespace FirstIdle {
inline long long nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000 + now.tv_nsec;
}

inline long long peakKiB()
{
    long long kib = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lld", &kib) == 1)
                break;
        std::fclose(status);
    }
    return kib;
}

inline int report(QApplication& app, QWidget& window, int argc, char* argv[])
{
    const long long launchedAt = argc > 1 ? std::atoll(argv[1]) : nowNs();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTimer::singleShot(0, &app, [&app, launchedAt] {
        std::printf("%lld %lld\n", nowNs() - launchedAt, peakKiB());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
} // namespace FirstIdle
