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
// Short enough that the window stays fluid, long enough that a pass costs
// little next to the work between passes.
constexpr auto kThrottle = std::chrono::milliseconds(5);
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
