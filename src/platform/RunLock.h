#pragma once

#include <QString>

namespace velloran {

// The lock of a work folder: the open folder itself, locked with flock, so
// that no name deleted or put in its place can undo it. The tools a run
// starts inherit it, so it stays taken while any of them lives, even after
// the program that took it has died; nothing of a dead process holds it.
class RunLock final
{
public:
    enum class State
    {
        Free,
        Held,
        Busy,
        Failed
    };

    // The folder at `folder`, opened when the lock is taken.
    explicit RunLock(QString folder);
    // The open folder `folderFd`, which the caller keeps open.
    explicit RunLock(int folderFd);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock. While another holds it, tries again for up to `waitMs`,
    // so that the tools of a run that has just ended can finish dying.
    State acquire(int waitMs);
    void release();

    // The descriptor of the lock this process holds, for the tools it starts;
    // -1 when it holds none.
    static int heldDescriptor();

private:
    QString m_path;
    int m_folder = -1;
    int m_fd = -1;
};

} // namespace velloran
