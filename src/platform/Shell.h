#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velloran {

inline constexpr qint32 kStillActive = 259;

// A process that a launch started: what the design gets from OpenProcess.
class ProcessHandle
{
public:
    virtual ~ProcessHandle() = default;
    // kStillActive while the process runs, its exit code afterwards; nullopt
    // when the status cannot be read.
    virtual std::optional<qint32> exitStatus() = 0;
    // Blocks until the process has ended or timeoutMs have passed.
    virtual void waitForExit(int timeoutMs) = 0;
};

struct ShellLaunch
{
    // Above 32 on success; 0..32 are the Windows failure codes.
    qint32 code = 0;
    // Set when the launch started a process of its own; a document handed to
    // the desktop yields none.
    std::unique_ptr<ProcessHandle> process;
};

// ShellExecuteA, with the variant that also returns the started process.
class Shell
{
public:
    virtual ~Shell() = default;
    virtual ShellLaunch execute(quintptr ownerWindow, const QString& verb, const QString& file,
                                const QString& parameters, const QString& folder,
                                qint32 showCommand) = 0;
};

} // namespace velloran
