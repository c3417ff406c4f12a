#include "platform/DoEvents.h"

#include <QCoreApplication>

namespace {
std::function<void()>& observer()
{
    static std::function<void()> instance;
    return instance;
}
} // namespace

void DoEvents()
{
    if (observer())
        observer()();
    QCoreApplication::processEvents();
}

void SetDoEventsObserver(std::function<void()> fn)
{
    observer() = std::move(fn);
}
