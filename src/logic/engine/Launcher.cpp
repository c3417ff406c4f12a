/*
 * Launches a file or program through the shell and can wait for it to end. LaunchDocument hands
 * the request to Shell::execute, keeps the returned code and process handle, and maps codes 0 to
 * 32 through failureFor to a RuntimeError tagged by sourceTag. LaunchAndWait calls it with the
 * "open" verb, turns such an error into a return value instead of raising it, and otherwise polls
 * the process while letting events through.
 */
#include "logic/engine/Launcher.h"

#include "platform/EventPass.h"

#include <chrono>
#include <limits>
#include <QCoreApplication>
#include <QFileInfo>
#include <thread>

using namespace velloran;

namespace {
constexpr qint32 kLastFailureCode = 32;
constexpr qint32 kHidden = 0;
constexpr qint32 kNormalWindow = 1;
constexpr qint32 kMinimisedNoActivate = 6;
constexpr int kPollMilliseconds = 100;
// The shell's own error numbers start here; LaunchAndWait offsets by another.
constexpr qint64 kShellErrorBase = -2147220456;
constexpr qint64 kWaitResultOffset = -2147221504;

struct LaunchFailure
{
    qint32 number;
    // Null for the number's standard description.
    const char* description = nullptr;
};

// Some codes map to named error numbers and the rest to kShellErrorBase plus the code; codes 0 and
// 8 both count as out of memory, and a code not listed, such as 1, takes the general message with
// base plus 1.
LaunchFailure failureFor(qint32 code)
{
    const auto base = qint32(kShellErrorBase + code);
    switch (code) {
    case 0:
    case 8:
        return {ErrorNumber::OutOfMemory};
    case 2:
        return {ErrorNumber::FileNotFound};
    case 3:
        return {ErrorNumber::PathNotFound};
    case 5:
        return {ErrorNumber::PathFileAccessError};
    case 11:
        return {base, "The executable file is invalid or corrupt"};
    case 26:
        return {ErrorNumber::PathFileAccessError, "A sharing violation occurred."};
    case 27:
        return {base, "This file type does not have a valid file association."};
    case 28:
        return {ErrorNumber::DdeTimeout,
                "The file could not be opened due to time out. Please try again in a moment."};
    case 29:
        return {ErrorNumber::DdeFailed,
                "The file could not be opened because the DDE transaction failed. Please try "
                "again in a moment."};
    case 30:
        return {ErrorNumber::DdeFailed,
                "The file could not be opened because the target application is busy. Please "
                "try again in a moment."};
    case 31:
        return {base, "No application is associated with this file type."};
    case 32:
        return {ErrorNumber::DllNotFound};
    default:
        return {base,
                "An error occurred occurred whilst trying to open or print the selected file."};
    }
}

// The launch error's source: the executable's base name, or "velloran" when there is no
// application object or the name is empty, followed by ".GShell".
QString sourceTag()
{
    const QString name = QCoreApplication::instance()
                             ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                             : QString();
    return (name.isEmpty() ? QStringLiteral("velloran") : name) + QStringLiteral(".GShell");
}
} // namespace

LaunchResult LaunchDocument(Shell& shell, const QString& file, qint32 showState,
                            const QString& parameters, const QString& folder, const QString& verb,
                            quintptr ownerWindow)
{
    // Any file whose upper-cased path contains ".EXE" starts hidden; this only takes effect when
    // parameters or a folder are given, since the plain call below always asks for a normal
    // window.
    if (file.toUpper().contains(u".EXE"))
        showState = kHidden;
    ShellLaunch launch =
        (!parameters.isEmpty() || !folder.isEmpty())
            ? shell.execute(ownerWindow, verb, file, parameters, folder, showState)
            : shell.execute(ownerWindow, verb, file, QString(), QString(), kNormalWindow);

    LaunchResult result;
    result.code = launch.code;
    result.process = std::move(launch.process);
    // Only codes 0 to 32 count as failures; a larger code leaves error empty.
    if (launch.code >= 0 && launch.code <= kLastFailureCode) {
        const LaunchFailure failure = failureFor(launch.code);
        result.error.emplace(failure.number,
                             failure.description ? QString::fromLatin1(failure.description)
                                                 : QString(),
                             sourceTag());
    }
    return result;
}

qint32 LaunchAndWait(Shell& shell, EventPass& events, const QString& file, qint32 showState,
                     const QString& folder)
{
    // Show states outside 0 to 6 fall back to minimised without activation.
    if (showState < 0 || showState > kMinimisedNoActivate)
        showState = kMinimisedNoActivate;
    const LaunchResult launch =
        LaunchDocument(shell, file, showState, QString(), folder, QStringLiteral("open"), 0);
    if (launch.error) {
        // The error number is shifted by kWaitResultOffset in 64 bits, so the sum cannot overflow;
        // a sum outside the qint32 range is returned as 0.
        const qint64 result = launch.error->number() + kWaitResultOffset;
        const bool fits = result >= std::numeric_limits<qint32>::min() &&
                          result <= std::numeric_limits<qint32>::max();
        return fits ? qint32(result) : 0;
    }

    qint32 status = 0;
    // Status is read before each wait, so once the process has ended one more pass reads its final
    // code; with no process handle the loop sleeps one interval and stops, because status is then
    // 0.
    do {
        // A status that cannot be read counts as 0 and so ends the wait.
        status = launch.process ? launch.process->exitStatus().value_or(0) : 0;
        events.run();
        // Wakes as soon as the process ends, but lets events through at least
        // every poll interval meanwhile.
        if (launch.process)
            launch.process->waitForExit(kPollMilliseconds);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    } while (status == kStillActive);
    return status;
}
