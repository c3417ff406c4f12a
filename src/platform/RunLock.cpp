#include "platform/RunLock.h"

#include "platform/FileChanges.h"
#include "platform/Listings.h"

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

RunLock::RunLock(QString folder) : m_path(std::move(folder)) {}

RunLock::RunLock(int folderFd) : m_folder(folderFd) {}

RunLock::~RunLock()
{
    release();
}

RunLock::State RunLock::acquire(int waitMs)
{
    release();
    // A description of our own: flock belongs to it, and the tools get it.
    const QByteArray path = m_folder >= 0 ? encodePath(pathThrough(m_folder)) : encodePath(m_path);
    const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                                    (m_folder >= 0 ? 0 : O_NOFOLLOW));
    if (opened < 0)
        return State::Failed;
    m_fd = ::fcntl(opened, F_DUPFD_CLOEXEC, kLowestDescriptor);
    ::close(opened);
    if (m_fd < 0)
        return State::Failed;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            m_fd = -1;
            return error == EWOULDBLOCK ? State::Busy : State::Failed;
        }
        std::this_thread::sleep_for(kRetry);
    }
    g_held = m_fd;
    return State::Held;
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
}

int RunLock::heldDescriptor()
{
    return g_held;
}
