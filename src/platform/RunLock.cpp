#include "platform/RunLock.h"

#include "platform/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace velloran;

namespace {
std::atomic<int> g_held{-1};
// Above the standard three and the one the tools find it at (3), so that
// handing it on never overwrites it.
constexpr int kLowestDescriptor = 10;
constexpr auto kRetry = std::chrono::milliseconds(10);
} // namespace

RunLock::RunLock(QString path) : m_path(std::move(path)) {}

RunLock::~RunLock()
{
    release();
}

RunLock::State RunLock::acquire(int waitMs)
{
    release();
    const int opened = ::open(encodePath(m_path).constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (opened < 0) {
        m_error = errno;
        return m_state = State::Failed;
    }
    m_fd = ::fcntl(opened, F_DUPFD_CLOEXEC, kLowestDescriptor);
    m_error = errno;
    ::close(opened);
    if (m_fd < 0)
        return m_state = State::Failed;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno;
        if (m_error == EINTR)
            continue;
        if (m_error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            m_fd = -1;
            return m_state = m_error == EWOULDBLOCK ? State::Busy : State::Failed;
        }
        std::this_thread::sleep_for(kRetry);
    }
    m_error = 0;
    g_held = m_fd;
    return m_state = State::Held;
}

void RunLock::release()
{
    if (m_fd < 0)
        return;
    int mine = m_fd;
    g_held.compare_exchange_strong(mine, -1);
    // Closing our descriptor frees the lock only once the tools have ended too.
    ::close(m_fd);
    m_fd = -1;
    m_state = State::Free;
}

int RunLock::heldDescriptor()
{
    return g_held;
}
