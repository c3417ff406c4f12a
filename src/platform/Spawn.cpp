/*
 * Starts a program with posix_spawn, shaping the child through attributes and file actions chosen
 * from SpawnOptions. A tied child gets a copied environment with our process id added, and is
 * registered with endWithProgram once it has started. Detached and tied children get a clear
 * signal mask, default handlers, their own session or group, and stdin from /dev/null. Every
 * descriptor above the standard three is closed, except descriptor 3 when a shared one is passed.
 */
#include "platform/Spawn.h"

#include "platform/ToolGroup.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

using namespace velloran;

extern char** environ;

namespace {
constexpr int kSharedDescriptor = 3;
}

namespace velloran {
Expected<pid_t> spawnProcess(const QByteArray& program, QList<QByteArray> arguments,
                             const SpawnOptions& options)
{
    pid_t pid = 0;
    // The arguments are taken by value so their buffers are writable and stay alive until
    // posix_spawn has run.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    char** environment = environ;
    std::vector<char*> tiedEnvironment;
    // parentEntry has to outlive the spawn, because tiedEnvironment points into it.
    QByteArray parentEntry;
    if (options.tied) {
        parentEntry = QByteArray(kParentVariable) + '=' + QByteArray::number(::getpid());
        for (char** entry = environ; *entry; ++entry)
            tiedEnvironment.push_back(*entry);
        tiedEnvironment.push_back(parentEntry.data());
        tiedEnvironment.push_back(nullptr);
        environment = tiedEnvironment.data();
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.detached || options.tied) {
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        // A process-group id of 0 makes the child's group id its own pid.
        const short ownGroup = options.detached ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes,
                                 short(ownGroup | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.workingFolderDescriptor >= 0)
        posix_spawn_file_actions_addfchdir_np(&actions, options.workingFolderDescriptor);
    else if (!options.workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.constData());
    if (options.detached || options.tied)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.hidden) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // For example, a shared descriptor 10 is duplicated onto 3 and everything from 4 up is closed;
    // with no shared descriptor, closing starts at 3.
    int firstClosed = STDERR_FILENO + 1;
    if (options.sharedDescriptor >= 0) {
        // Already in place when it was handed to us the same way.
        if (options.sharedDescriptor != kSharedDescriptor)
            posix_spawn_file_actions_adddup2(&actions, options.sharedDescriptor, kSharedDescriptor);
        firstClosed = kSharedDescriptor + 1;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);

    const int error =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environment);
    if (error == 0 && options.tied)
        endWithProgram(pid);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number rather than setting errno, so it is wrapped directly
    // instead of using OsError::last().
    if (error != 0)
        return Unexpected{Failure::of(OsError(error))};
    return pid;
}
} // namespace velloran
