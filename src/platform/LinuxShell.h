#pragma once

#include "platform/Shell.h"

#include <functional>

namespace velloran {

// The shell on Linux. "open" on a ".bat"/".cmd" file runs our interpreter with
// it, on an executable file starts that file; a folder, a web address or any
// other document goes to the desktop (code 42, no process). A started program
// runs in a session of its own, so it outlives ours; a batch file and what it
// starts end with ours, and share the work folder's lock when we hold it. Their status is
// the exit code, or 128 + the signal number when a signal ended them.
class LinuxShell final : public Shell
{
public:
    // Gets a local absolute path or a web address as given; true when opened.
    using DesktopOpener = std::function<bool(const QString&)>;

    static constexpr qint32 kLaunched = 42;

    // `interpreter` runs ".bat" files: the environment's interpreterPath().
    LinuxShell(QString interpreter, DesktopOpener openWithDesktop);

    ShellLaunch execute(quintptr ownerWindow, const QString& verb, const QString& file,
                        const QString& parameters, const QString& folder,
                        qint32 showCommand) override;

private:
    ShellLaunch handToDesktop(const QString& target) const;

    QString m_interpreter;
    DesktopOpener m_openWithDesktop;
};

} // namespace velloran
