#pragma once

#include <chrono>
#include <functional>

namespace velloran {

// One pass of pending window events: what the long operations call between
// their steps so the window repaints and other commands can run. Each program
// (and each test) owns its own, through its Environment.
class EventPass final
{
public:
    // DoEvents.
    void run();
    // A pass only when the last one is a few milliseconds old: for loops whose
    // steps are too short to pay for a full pass each time.
    void runThrottled();
    // Waits out a pause with the window painting and a screen reader's
    // questions answered; mouse and keyboard wait for its end, as they would
    // behind a sleeping thread.
    void pause(std::chrono::milliseconds length);
    // Sees every pass before it runs (an empty function to stop).
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    using Clock = std::chrono::steady_clock;
    std::function<void()> m_observer;
    Clock::time_point m_lastPass;
};

} // namespace velloran
