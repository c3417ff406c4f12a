/*
 * Runs a small set of Windows batch commands on a POSIX system. readBatchLines splits a script
 * into lines of words. Each line then goes to the built-in del, runs a nested batch file, or
 * starts a program found in the working folder or on the search path. The public entry points
 * first make the working folder absolute, then run every line and keep the last exit code.
 */
#include "platform/BatchScript.h"

#include "platform/Spawn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

// Quotes switch a mode on and off rather than bound a token, so a quoted stretch joins whatever
// touches it. Example: a "b c"d "" gives three words: a, b cd and an empty one.
QList<QByteArray> velloran::splitBatchWords(QByteArrayView line)
{
    QList<QByteArray> words;
    QByteArray word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // so that "" is a word of its own
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words << std::exchange(word, {});
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// Example: "dir\r\n\r\n  x" gives [[dir], [x]]. The CR is chopped, and the blank line yields no
// words, so it is dropped.
QList<QList<QByteArray>> velloran::readBatchLines(QByteArrayView script)
{
    const qsizetype end = script.indexOf('\0');
    if (end >= 0)
        script = script.first(end);
    QList<QList<QByteArray>> lines;
    while (!script.isEmpty()) {
        const qsizetype newline = script.indexOf('\n');
        QByteArrayView line = newline < 0 ? script : script.first(newline);
        script = newline < 0 ? QByteArrayView() : script.sliced(newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        QList<QByteArray> words = splitBatchWords(line);
        if (!words.isEmpty())
            lines << std::move(words);
    }
    return lines;
}

bool velloran::isBatchFileName(QByteArrayView path)
{
    // Compares at most the last four bytes, lowercased: "RUN.BAT" gives ".bat" and matches, while
    // a path shorter than four bytes is compared whole and cannot match.
    const QByteArray extension = path.last(qMin<qsizetype>(4, path.size())).toByteArray().toLower();
    return extension == ".bat" || extension == ".cmd";
}

// Example: a child killed by signal 9 yields 128 + 9 = 137. A status that is neither an exit nor a
// signal comes back unchanged.
int velloran::exitCodeFromWaitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return status;
}

namespace {
// The system's error about a file, in the one set of words for it, English
// whatever the locale.
void say(const QByteArray& path, const OsError& error)
{
    std::fprintf(stderr, "%s: %s\n", path.constData(), error.systemText().toLatin1().constData());
}

// A batch file that runs itself must not recurse until the stack runs out.
constexpr int kMaxNesting = 16;

int runFile(const QByteArray& scriptPath, const BatchContext& context, int depth);

// An absolute name or an empty folder keeps the name as is; otherwise one slash joins them, so
// folders "a/" and "a" both give "a/b" for "b".
QByteArray inFolder(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty() || name.startsWith('/'))
        return name;
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// As the Windows interpreter looks: NAME, NAME.exe, NAME.com, NAME.bat in the
// working folder, then the same in every folder of the search path. A file is
// found by its existence, so a stale non-executable one fails loudly instead
// of silently running something else.
std::optional<QByteArray> findProgram(const QByteArray& name, const BatchContext& context)
{
    // The bare name is tried first, so "tool" wins over "tool.exe" in the same folder.
    static constexpr const char* kExtensions[] = {"", ".exe", ".com", ".bat"};
    const auto lookIn = [&name](const QByteArray& folder) -> std::optional<QByteArray> {
        for (const char* extension : kExtensions) {
            const QByteArray candidate = inFolder(folder, name + extension);
            if (isRegularFile(candidate))
                return candidate;
        }
        return std::nullopt;
    };
    if (name.isEmpty())
        return std::nullopt;
    // A name with a slash is a path: it is looked up only against the working folder, never on the
    // search path.
    if (auto found = lookIn(context.workingFolder); found || name.contains('/'))
        return found;
    for (const QByteArray& folder : context.searchPath.split(':')) {
        if (folder.isEmpty())
            continue; // the current folder, searched already
        // Relative search-path entries are taken from the working folder, not the process's
        // current folder.
        if (auto found = lookIn(inFolder(context.workingFolder, folder)))
            return found;
    }
    return std::nullopt;
}

// A missing file is only reported and leaves the exit code at 0. Any other failure makes it 1, but
// the remaining names are still tried.
int deleteFiles(const QList<QByteArray>& names, const BatchContext& context)
{
    if (names.isEmpty()) {
        std::fputs("The syntax of the command is incorrect.\n", stderr);
        return 1;
    }
    int code = 0;
    for (const QByteArray& name : names) {
        const QByteArray path = inFolder(context.workingFolder, name);
        struct stat info = {};
        // lstat, so a symbolic link is judged and removed itself, never its target; the read-only
        // test below applies only to regular files.
        if (::lstat(path.constData(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                std::fprintf(stderr, "Could Not Find %s\n", path.constData());
            } else {
                say(path, OsError::last());
                code = 1;
            }
            continue;
        }
        // A read-only file resists a plain del, as on Windows, even for root.
        if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))) {
            std::fprintf(stderr, "%s: Access is denied.\n", path.constData());
            code = 1;
            continue;
        }
        if (::unlink(path.constData()) != 0) {
            say(path, OsError::last());
            code = 1;
        }
    }
    return code;
}

int runProgram(const QByteArray& path, QList<QByteArray> words, const BatchContext& context)
{
    velloran::SpawnOptions options;
    options.workingFolder = context.workingFolder;
    options.sharedDescriptor = context.sharedDescriptor;
    const Expected<pid_t> started = velloran::spawnProcess(path, std::move(words), options);
    if (!started) {
        say(path, started.error().system);
        // A missing program maps to 127 and every other start failure to 126.
        return started.error().system.code() == ENOENT ? kBatchNotFound : kBatchCannotRun;
    }
    const pid_t pid = *started;
    int status = 0;
    // The wait is repeated when a signal interrupts it; any other wait failure gives 126.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return kBatchCannotRun;
    }
    return exitCodeFromWaitStatus(status);
}

int runLine(const QList<QByteArray>& words, const BatchContext& context, int depth)
{
    // words must not be empty. readBatchLines never yields an empty line, but callers of
    // runBatchLines must keep this too.
    const QByteArray& command = words.first();
    // del matches in any letter case and is checked before the program search, so a program named
    // del is never started.
    if (qstricmp(command.constData(), "del") == 0)
        return deleteFiles(words.sliced(1), context);
    const std::optional<QByteArray> program = findProgram(command, context);
    if (!program) {
        std::fprintf(stderr,
                     "'%s' is not recognized as an internal or external command,\n"
                     "operable program or batch file.\n",
                     command.constData());
        return kBatchNotFound;
    }
    // A found batch file is interpreted here, not spawned, one level deeper; its last exit code
    // becomes this line's.
    if (isBatchFileName(*program))
        return runFile(*program, context, depth + 1);
    return runProgram(*program, words, context);
}

int runLines(const QList<QList<QByteArray>>& lines, const BatchContext& context, int depth)
{
    int code = 0;
    for (const QList<QByteArray>& words : lines)
        code = runLine(words, context, depth);
    return code;
}

std::optional<QByteArray> readWhole(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close may change errno, so the read error is saved and restored for the caller's
            // OsError::last().
            const int error = errno;
            ::close(fd);
            errno = error;
            return n == 0 ? std::optional(bytes) : std::nullopt;
        }
        bytes.append(buffer, n);
    }
}

int runFile(const QByteArray& scriptPath, const BatchContext& context, int depth)
{
    // The top level is depth 0, so sixteen nested calls still run and the seventeenth stops with
    // code 1 before reading its file.
    if (depth > kMaxNesting) {
        std::fputs("Batch files are nested too deeply.\n", stderr);
        return 1;
    }
    const std::optional<QByteArray> script = readWhole(scriptPath);
    if (!script) {
        say(scriptPath, OsError::last());
        return 1;
    }
    return runLines(readBatchLines(*script), context, depth);
}

// Children change into the working folder before they start, so every path
// built from it must not depend on the folder we are in.
BatchContext absolute(BatchContext context)
{
    if (context.workingFolder.isEmpty() || context.workingFolder.startsWith('/'))
        return context;
    char here[4096];
    // If the current folder cannot be read, the working folder stays relative.
    if (::getcwd(here, sizeof here))
        context.workingFolder = inFolder(QByteArray(here), context.workingFolder);
    return context;
}
} // namespace

int velloran::runBatchLines(const QList<QList<QByteArray>>& lines, const BatchContext& context)
{
    return runLines(lines, absolute(context), 0);
}

int velloran::runBatchFile(const QByteArray& scriptPath, const BatchContext& context)
{
    return runFile(scriptPath, absolute(context), 0);
}
