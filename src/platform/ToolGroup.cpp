#include "platform/ToolGroup.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <QList>
#include <sys/prctl.h>
#include <unistd.h>

using namespace velloran;

namespace {
std::mutex g_mutex;

QList<pid_t>& groups()
{
    static QList<pid_t> list;
    return list;
}

extern "C" void endAllGroups()
{
    const std::lock_guard guard(g_mutex);
    for (const pid_t group : groups())
        ::kill(-group, SIGKILL);
    groups().clear();
}

extern "C" void killOwnGroup(int)
{
    ::kill(0, SIGKILL);
}
} // namespace

void velloran::endWithProgram(pid_t group)
{
    // The list is made first, so that it still exists when the handler runs.
    static const bool registered = (groups(), std::atexit(endAllGroups) == 0);
    Q_UNUSED(registered);
    const std::lock_guard guard(g_mutex);
    groups().append(group);
}

void velloran::endToolGroups()
{
    endAllGroups();
}

void velloran::forgetGroup(pid_t group)
{
    const std::lock_guard guard(g_mutex);
    groups().removeAll(group);
}

void velloran::endGroup(pid_t group)
{
    ::kill(-group, SIGKILL);
}

bool velloran::followParent()
{
    const char* value = std::getenv(kParentVariable);
    if (!value)
        return false;
    const pid_t parent = pid_t(std::strtol(value, nullptr, 10));
    ::unsetenv(kParentVariable);
    // Never the group of whoever started us by hand.
    if (::getpgrp() != ::getpid())
        return false;
    // The signal comes when the thread that started us ends; the program
    // starts its tools from the thread that lives as long as it does.
    struct sigaction action = {};
    action.sa_handler = killOwnGroup;
    ::sigaction(SIGTERM, &action, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        killOwnGroup(0);
    return true;
}
