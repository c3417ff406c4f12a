#include "platform/LinuxShell.h"

#include "platform/BatchScript.h"
#include "platform/FileChanges.h"
#include "platform/FileStatus.h"
#include "platform/Listings.h"
#include "platform/RunLock.h"
#include "platform/Spawn.h"
#include "platform/ToolGroup.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velloran;

namespace {
namespace LaunchCode {
constexpr qint32 FileNotFound = 2;
constexpr qint32 PathNotFound = 3;
constexpr qint32 AccessDenied = 5;
constexpr qint32 OutOfMemory = 8;
constexpr qint32 BadFormat = 11;
constexpr qint32 SharingViolation = 26;
constexpr qint32 NoAssociation = 31;
} // namespace LaunchCode

qint32 launchCodeFor(int error)
{
    switch (error) {
    case ENOENT:
        return LaunchCode::FileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return LaunchCode::PathNotFound;
    case ENOEXEC:
    case ELIBBAD:
        return LaunchCode::BadFormat;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
        return LaunchCode::OutOfMemory;
    case ETXTBSY:
        return LaunchCode::SharingViolation; // being written right now
    default:
        return LaunchCode::AccessDenied;
    }
}

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

class LinuxProcess final : public ProcessHandle
{
public:
    LinuxProcess(pid_t pid, bool tied) : m_pid(pid), m_pidfd(openPidfd(pid)), m_tied(tied) {}
    ~LinuxProcess() override
    {
        // Tools nobody waits for any more must not work on unseen.
        if (m_tied && !m_exitCode) {
            endGroup(m_pid);
            forgetGroup(m_pid);
        }
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    std::optional<qint32> exitStatus() override
    {
        if (m_exitCode)
            return m_exitCode;
        // Seen ended but not reaped yet, its number still names its group: the
        // tools it started end with it, also when it was killed in their middle.
        siginfo_t ended = {};
        int seen = 0;
        do {
            seen = ::waitid(P_PID, id_t(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT);
        } while (seen < 0 && errno == EINTR);
        if (seen == 0 && ended.si_pid == 0)
            return kStillActive;
        if (seen == 0 && m_tied)
            endGroup(m_pid);
        int status = 0;
        pid_t reaped = 0;
        do {
            reaped = ::waitpid(m_pid, &status, WNOHANG);
        } while (reaped < 0 && errno == EINTR);
        if (reaped == 0)
            return kStillActive;
        if (reaped < 0) {
            // Gone where we cannot see: its number is no longer ours to end.
            if (m_tied)
                forgetGroup(m_pid);
            m_tied = false;
            return std::nullopt;
        }
        // Reaping forgets the status, so keep it. Linux exit codes stop at
        // 255 and cannot be mistaken for kStillActive.
        m_exitCode = exitCodeFromWaitStatus(status);
        if (m_tied)
            forgetGroup(m_pid);
        return m_exitCode;
    }

    void waitForExit(int timeoutMs) override
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(qMax(0, timeoutMs));
        const auto remaining = [&deadline] {
            return qMax<qint64>(
                0, duration_cast<milliseconds>(deadline - steady_clock::now()).count());
        };
        if (m_pidfd >= 0) {
            // The pidfd turns readable the moment the process ends.
            pollfd ended{m_pidfd, POLLIN, 0};
            while (::poll(&ended, 1, int(remaining())) < 0 && errno == EINTR) {
            }
            return;
        }
        while (!m_exitCode && exitStatus() == kStillActive && remaining() > 0)
            std::this_thread::sleep_for(milliseconds(qMin<qint64>(5, remaining())));
    }

private:
    pid_t m_pid;
    int m_pidfd;
    bool m_tied;
    std::optional<qint32> m_exitCode;
};

ShellLaunch started(pid_t pid, bool tied)
{
    ShellLaunch launch;
    launch.code = LinuxShell::kLaunched;
    launch.process = std::make_unique<LinuxProcess>(pid, tied);
    return launch;
}

ShellLaunch withoutProcess(qint32 code)
{
    ShellLaunch launch;
    launch.code = code;
    return launch;
}

bool isFolder(const QString& path)
{
    return folderId(path).has_value();
}

bool looksLikeWebAddress(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}
} // namespace

LinuxShell::LinuxShell(QString interpreter, DesktopOpener openWithDesktop)
    : m_interpreter(std::move(interpreter)), m_openWithDesktop(std::move(openWithDesktop))
{
}

ShellLaunch LinuxShell::handToDesktop(const QString& target) const
{
    if (!m_openWithDesktop || !m_openWithDesktop(target))
        return withoutProcess(LaunchCode::NoAssociation);
    return withoutProcess(kLaunched); // whatever the desktop started is not ours to wait for
}

ShellLaunch LinuxShell::execute(quintptr ownerWindow, const QString& verb, const QString& file,
                                const QString& parameters, const QString& folder,
                                qint32 showCommand)
{
    Q_UNUSED(ownerWindow);
    // Only "open" is known here; other verbs have no handler on any file type.
    if (!verb.isEmpty() && verb.compare(u"open", Qt::CaseInsensitive) != 0)
        return withoutProcess(LaunchCode::NoAssociation);

    QString target = file;
    if (target.size() >= 2 && target.startsWith(u'"') && target.endsWith(u'"'))
        target = target.mid(1, target.size() - 2);
    if (target.isEmpty())
        return withoutProcess(LaunchCode::FileNotFound);

    QString workingFolder;
    if (!folder.isEmpty()) {
        if (!isFolder(folder))
            return withoutProcess(LaunchCode::PathNotFound);
        workingFolder = QFileInfo(folder).absoluteFilePath();
    }
    // Relative names are taken from the working folder, as the shell does.
    const QString path =
        QFileInfo(QDir(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder), target)
            .absoluteFilePath();
    const QByteArray nativePath = encodePath(path);

    const FileStatus status = pathStatus(path);
    if (!status.exists()) {
        const int error = status.error.code();
        if (looksLikeWebAddress(target))
            return handToDesktop(target);
        if (error == ENOENT)
            return withoutProcess(isFolder(QFileInfo(path).absolutePath())
                                      ? LaunchCode::FileNotFound
                                      : LaunchCode::PathNotFound);
        return withoutProcess(launchCodeFor(error));
    }
    if (status.isFolder())
        return handToDesktop(path);

    velloran::SpawnOptions options;
    options.workingFolder = encodePath(workingFolder);
    options.detached = true;
    options.hidden = showCommand == 0;
    if (isBatchFileName(nativePath)) {
        if (::access(nativePath.constData(), R_OK) != 0)
            return withoutProcess(launchCodeFor(errno));
        // A script and its tools end with us, and hold the work folder's lock
        // as long as any of them lives.
        options.detached = false;
        options.tied = true;
        options.sharedDescriptor = RunLock::heldDescriptor();
        // A script in the working folder is named within it, and a folder held
        // open is entered through its descriptor: nothing is looked up by the
        // folder's name again.
        QByteArray script = nativePath;
        if (!workingFolder.isEmpty() && path.startsWith(workingFolder + u'/') &&
            !path.sliced(workingFolder.size() + 1).contains(u'/')) {
            script = encodePath(path.sliced(workingFolder.size() + 1));
            options.workingFolderDescriptor = descriptorOfPath(workingFolder);
        }
        const QByteArray interpreter = encodePath(m_interpreter);
        const Expected<pid_t> spawned =
            velloran::spawnProcess(interpreter, {interpreter, script}, options);
        if (spawned)
            return started(*spawned, true);
        // Without the interpreter nothing can run a batch file.
        if (spawned.error().system.code() == ENOENT)
            return withoutProcess(LaunchCode::NoAssociation);
        return withoutProcess(launchCodeFor(spawned.error().system.code()));
    }
    if (status.kind == FileKind::File && ::access(nativePath.constData(), X_OK) == 0) {
        const Expected<pid_t> spawned = velloran::spawnProcess(
            nativePath, QList<QByteArray>{nativePath} + splitBatchWords(encodePath(parameters)),
            options);
        return spawned ? started(*spawned, false)
                       : withoutProcess(launchCodeFor(spawned.error().system.code()));
    }
    return handToDesktop(path);
}
