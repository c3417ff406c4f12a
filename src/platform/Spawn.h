#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace velloran {

struct SpawnOptions
{
    // Where the process starts; empty for ours.
    QByteArray workingFolder;
    // Or the open folder it starts in, entered through the descriptor; -1 for none.
    int workingFolderDescriptor = -1;
    // A process that owes nothing to us: its own session (closing the program
    // or its terminal does not end it), default signal handling, no input.
    bool detached = false;
    // Output and errors go nowhere.
    bool hidden = false;
    // A process that ends with us: the leader of a process group of its own,
    // told our id in kParentVariable so that it can follow us, with no input.
    bool tied = false;
    // A descriptor the process gets as its descriptor 3; -1 for none.
    int sharedDescriptor = -1;
};

// Starts `program` with `arguments` (the first is its name) and our
// environment, with no descriptor of ours above the standard three: the
// process's id, or why it could not start.
Expected<pid_t> spawnProcess(const QByteArray& program, QList<QByteArray> arguments,
                             const SpawnOptions& options);

} // namespace velloran
