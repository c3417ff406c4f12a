#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace velloran {

struct SpawnOptions
{
    // Where the process starts; empty for ours.
    QByteArray workingFolder;
    // A process that owes nothing to us: its own session (closing the program
    // or its terminal does not end it), default signal handling, no input.
    bool detached = false;
    // Output and errors go nowhere.
    bool hidden = false;
};

// Starts `program` with `arguments` (the first is its name) and our
// environment, with no descriptor of ours above the standard three. Returns 0
// or the errno of the failed start.
int spawnProcess(const QByteArray& program, QList<QByteArray> arguments,
                 const SpawnOptions& options, pid_t& pid);

} // namespace velloran
