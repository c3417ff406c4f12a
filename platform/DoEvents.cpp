#include "platform/DoEvents.h"

#include <QCoreApplication>

#include <chrono>

namespace {
std::function<void()>& observer()
{
    static std::function<void()> instance;
    return instance;
}

using Clock = std::chrono::steady_clock;
// One frame of a 60 Hz display: the window stays fluid, and a pass, which
// lays out and repaints a list that is growing, costs little next to the
// work between passes.
constexpr auto kThrottle = std::chrono::milliseconds(16);
Clock::time_point lastPass;
} // namespace

void DoEvents()
{
    if (observer())
        observer()();
    QCoreApplication::processEvents();
    lastPass = Clock::now();
}

void DoEventsThrottled()
{
    if (Clock::now() - lastPass >= kThrottle)
        DoEvents();
}

void SetDoEventsObserver(std::function<void()> fn)
{
    observer() = std::move(fn);
}
