#pragma once

#include <QString>

namespace velloran {

// The lock of a work folder: a file locked with flock. The tools a run starts
// inherit it, so it stays taken while any of them lives, even after the
// program that took it has died; nothing of a dead process holds it.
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

    explicit RunLock(QString path);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock. While another holds it, tries again for up to `waitMs`,
    // so that the tools of a run that has just ended can finish dying.
    State acquire(int waitMs);
    void release();
    State state() const { return m_state; }
    // The errno of a failed acquire.
    int error() const { return m_error; }

    // The descriptor of the lock this process holds, for the tools it starts;
    // -1 when it holds none.
    static int heldDescriptor();

private:
    QString m_path;
    int m_fd = -1;
    State m_state = State::Free;
    int m_error = 0;
};

} // namespace velloran
