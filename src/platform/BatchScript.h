#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace velloran {

// The words of a command line: separated by blanks and tabs; a double-quoted
// stretch belongs to its word whole, without its quotes. An empty pair of
// quotes is an empty word.
QList<QByteArray> splitBatchWords(QByteArrayView line);

// The lines of a batch file as words: the bytes up to the first NUL, split at
// CR LF or LF; blank lines are left out.
QList<QList<QByteArray>> readBatchLines(QByteArrayView script);

struct BatchContext
{
    // Where "del" deletes and programs are looked for first; empty for the
    // current folder.
    QByteArray workingFolder;
    // Folders searched after the working folder, separated by ":".
    QByteArray searchPath;
    // Handed on to every program started, as its descriptor 3; -1 for none.
    int sharedDescriptor = -1;
};

// Exit codes of lines that started nothing, as a POSIX shell has them.
inline constexpr int kBatchCannotRun = 126;
inline constexpr int kBatchNotFound = 127;

// Runs every line whatever the outcome of the ones before it, and returns the
// exit code of the last line. Programs are started with argument vectors; no
// shell sees the words.
int runBatchLines(const QList<QList<QByteArray>>& lines, const BatchContext& context);
int runBatchFile(const QByteArray& scriptPath, const BatchContext& context);

// A ".bat" or ".cmd" file, by its name, in any letter case.
bool isBatchFileName(QByteArrayView path);

// A process's exit code from its wait status: its own code, or 128 plus the
// signal number when a signal ended it.
int exitCodeFromWaitStatus(int status);

} // namespace velloran
