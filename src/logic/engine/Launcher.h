#pragma once

#include "platform/RuntimeError.h"
#include "platform/Shell.h"

#include <QString>

#include <memory>
#include <optional>

namespace velloran {
class EventPass;

struct LaunchResult
{
    qint32 code = 0;
    // The launch error for codes 0..32 (what the caller would find in Err).
    std::optional<RuntimeError> error;
    std::unique_ptr<ProcessHandle> process;
};
} // namespace velloran

// Module Shell32: opens a document or program through the shell and turns the
// failure codes into launch errors with fixed numbers and messages.
velloran::LaunchResult LaunchDocument(velloran::Shell& shell, const QString& file, qint32 showState,
                                      const QString& parameters, const QString& folder,
                                      const QString& verb, quintptr ownerWindow);

// Module ShortFilename: opens with "open" and waits until the started process
// has ended, letting window events through. Returns its exit code, or a
// negative number (or 0) when the launch failed. Never throws a launch error.
qint32 LaunchAndWait(velloran::Shell& shell, velloran::EventPass& events, const QString& file,
                     qint32 showState, const QString& folder);
