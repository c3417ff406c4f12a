#include "platform/EventPass.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace velloran;

namespace {
// One frame of a 60 Hz display: the window stays fluid, and a pass, which
// lays out and repaints a list that is growing, costs little next to the
// work between passes.
constexpr auto kThrottle = std::chrono::milliseconds(16);
} // namespace

void EventPass::run()
{
    if (m_observer)
        m_observer();
    QCoreApplication::processEvents();
    m_lastPass = Clock::now();
}

void EventPass::runThrottled()
{
    if (Clock::now() - m_lastPass >= kThrottle)
        run();
}

void EventPass::pause(std::chrono::milliseconds length)
{
    QEventLoop loop;
    // Precise: a coarse timer may end the pause a little early.
    QTimer::singleShot(length, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_lastPass = Clock::now();
}
