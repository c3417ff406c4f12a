/*
 * Tests LaunchDocument and LaunchAndWait, first against a scripted Shell and then against the real
 * LinuxShell. ScriptedShell records each execute call and answers with a set code. When statuses
 * are given it also returns a ScriptedProcess that hands them out in turn, so the failure table,
 * the show-state rules and the polling loop can be checked without starting anything. The
 * LinuxShell tests run real scripts in a TempTree: batch files go through the velloran-cmd
 * interpreter, and other targets go to a DesktopRecorder standing in as the desktop opener. An
 * observer on the EventPass, reset by init, counts the event passes each wait makes.
 */
#include "logic/engine/Launcher.h"
#include "platform/EventPass.h"
#include "platform/LinuxShell.h"
#include "support/TempTree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <unistd.h>

using namespace velloran;

using Statuses = QList<std::optional<qint32>>;

namespace {
// Adds the code to a fixed offset: base(11) = -2147220456 + 11 = -2147220445. Table rows whose
// number is built this way expect a wait result of 0.
qint32 base(qint32 code)
{
    return qint32(-2147220456LL + code);
}

// The description expected for each failure code in the table that has no wording of its own.
const QString kOtherFailure =
    QStringLiteral("An error occurred occurred whilst trying to open or print the selected file.");

// Hands out the scripted statuses in turn, the last one for good.
class ScriptedProcess final : public ProcessHandle
{
public:
    // Keeps its own copy of the statuses but only a reference to the shell's waits list, so the
    // polls it records land in that list.
    ScriptedProcess(Statuses statuses, QList<int>& waits)
        : m_statuses(std::move(statuses)), m_waits(waits)
    {
    }
    // Removes and returns the front status while more than one is left, then repeats the last:
    // {259, 259, 3} yields 259, 259, 3, 3 and so on.
    std::optional<qint32> exitStatus() override
    {
        return m_statuses.size() > 1 ? m_statuses.takeFirst() : m_statuses.first();
    }
    // Records the requested timeout instead of waiting, so tests can count the polls and check how
    // long each one asks for.
    void waitForExit(int timeoutMs) override { m_waits << timeoutMs; }

private:
    Statuses m_statuses;
    QList<int>& m_waits;
};

class ScriptedShell final : public Shell
{
public:
    struct Call
    {
        quintptr owner;
        QString verb, file, parameters, folder;
        qint32 show;
    };
    QList<Call> calls;
    // Returned as the launch code by every execute call; 42 is not in the failure table, so
    // launches succeed unless a test sets another code.
    qint32 code = 42;
    Statuses statuses; // empty: the launch yields no process
    QList<int> waits;

    ShellLaunch execute(quintptr owner, const QString& verb, const QString& file,
                        const QString& parameters, const QString& folder, qint32 show) override
    {
        calls << Call{owner, verb, file, parameters, folder, show};
        ShellLaunch launch;
        launch.code = code;
        // Each launch gets a fresh ScriptedProcess holding the full status list, so a second
        // launch starts again from the first status.
        if (!statuses.isEmpty())
            launch.process = std::make_unique<ScriptedProcess>(statuses, waits);
        return launch;
    }
};

struct DesktopRecorder
{
    QStringList opened;
    bool opens = true;
    LinuxShell::DesktopOpener opener()
    {
        // Records each target it is handed into this object and answers with the opens flag,
        // letting a test make the desktop succeed or fail.
        return [this](const QString& target) {
            opened << target;
            return opens;
        };
    }
};

QString program(TempTree& tree, const QString& relative, const QByteArray& body)
{
    const QString path = tree.file(relative, body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Wraps a path in double quotes, the form the launcher is handed in several tests.
QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

// What a descriptor link names, as it stands ("pipe:[42]" stays as it is).
QString linkTarget(const char* link)
{
    char target[4096];
    // readlink adds no terminating NUL, so the returned length bounds the string; a failed read
    // gives an empty string.
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length < 0 ? QString() : QString::fromUtf8(target, length);
}
} // namespace

namespace {
// The interpreter that most LinuxShell instances here are given for running batch files.
const QString kInterpreter = QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd");
} // namespace

class TestLauncher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and each of its data rows, so every row counts
    // only its own event passes.
    void init()
    {
        m_passes = 0;
        // Called once for each event pass a wait makes.
        m_events.setObserver([this] { ++m_passes; });
    }

    void failureTable_data();
    void failureTable();
    void otherCodesAreSuccess_data();
    void otherCodesAreSuccess();
    void showState_data();
    void showState();
    void waitOpensWithShowStateInRange_data();
    void waitOpensWithShowStateInRange();
    void waitPollsUntilTheProcessEnds_data();
    void waitPollsUntilTheProcessEnds();

    void realProgramReturnsItsCodeAfterItsRunTime();
    void realExitStatus_data();
    void realExitStatus();
    void linuxShellFailureCodes_data();
    void linuxShellFailureCodes();
    void childRunsDetachedInTheWorkingFolder_data();
    void childRunsDetachedInTheWorkingFolder();
    void batchFileRunsThroughTheInterpreter();
    void desktopGetsFoldersAddressesAndDocuments_data();
    void desktopGetsFoldersAddressesAndDocuments();

private:
    int m_passes = 0;
    EventPass m_events;
};

void TestLauncher::failureTable_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<qint32>("waitResult");

    // Adds a row named after the code. The row holds the error number, the description and the
    // LaunchAndWait result that a failed launch with that code must give.
    const auto row = [](qint32 code, qint32 number, const QString& description, qint32 result) {
        QTest::addRow("code %d", code) << code << number << description << result;
    };
    // Each non-zero waitResult equals number minus 2147221504; for code 2, 53 - 2147221504 =
    // -2147221451.
    row(0, 7, "Out of memory", -2147221497);
    row(2, 53, "File not found", -2147221451);
    row(3, 76, "Path not found", -2147221428);
    row(5, 75, "Path/file access error", -2147221429);
    row(8, 7, "Out of memory", -2147221497);
    row(11, base(11), "The executable file is invalid or corrupt", 0);
    row(26, 75, "A sharing violation occurred.", -2147221429);
    row(27, base(27), "This file type does not have a valid file association.", 0);
    row(28, 286, "The file could not be opened due to time out. Please try again in a moment.",
        -2147221218);
    row(29, 285,
        "The file could not be opened because the DDE transaction failed. Please try again in a "
        "moment.",
        -2147221219);
    row(30, 285,
        "The file could not be opened because the target application is busy. Please try again in "
        "a moment.",
        -2147221219);
    row(31, base(31), "No application is associated with this file type.", 0);
    row(32, 48, "The specified dynamic-link library was not found.", -2147221456);
    // These codes have no entry of their own, so they share the generic description and a number
    // built by base.
    for (const qint32 code : {1, 4, 6, 7, 9, 10, 12, 13, 17, 20, 25})
        row(code, base(code), kOtherFailure, 0);
}

void TestLauncher::failureTable()
{
    QFETCH(qint32, code);
    QFETCH(qint32, number);
    QFETCH(QString, description);
    QFETCH(qint32, waitResult);

    ScriptedShell shell;
    shell.code = code;
    // The arguments are file, show state, parameters, folder, verb and owner.
    const LaunchResult launch =
        LaunchDocument(shell, QStringLiteral("/x/a.bat"), 1, {}, {}, QStringLiteral("open"), 0);
    QCOMPARE(launch.code, code);
    QVERIFY(launch.error);
    QCOMPARE(launch.error->number(), number);
    QCOMPARE(launch.error->description(), description);
    QCOMPARE(launch.error->source(), QStringLiteral("tst_launcher.GShell"));

    // With a failing code, LaunchAndWait returns the row's waitResult and makes no event pass.
    QCOMPARE(LaunchAndWait(shell, m_events, QStringLiteral("/x/a.bat"), 0, {}), waitResult);
    QCOMPARE(m_passes, 0); // a failed launch is not waited for
}

void TestLauncher::otherCodesAreSuccess_data()
{
    QTest::addColumn<qint32>("code");
    QTest::newRow("33") << 33;
    QTest::newRow("42") << 42;
    QTest::newRow("negative") << -1;
    QTest::newRow("largest") << std::numeric_limits<qint32>::max();
}

void TestLauncher::otherCodesAreSuccess()
{
    QFETCH(qint32, code);
    ScriptedShell shell;
    shell.code = code;
    // None of these codes is in the failure table, so each launch succeeds, a negative code
    // included.
    const LaunchResult launch =
        LaunchDocument(shell, QStringLiteral("/x"), 1, {}, {}, QStringLiteral("open"), 0);
    QCOMPARE(launch.code, code);
    QVERIFY(!launch.error);
    // No process to wait for: one pass, then the status it started with.
    QCOMPARE(LaunchAndWait(shell, m_events, QStringLiteral("/x"), 1, {}), 0);
    QCOMPARE(m_passes, 1);
}

void TestLauncher::showState_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<qint32>("show");
    QTest::addColumn<qint32>("expected");

    // With a folder or parameters given and ".exe" anywhere in the file, the show state becomes 0.
    // That holds in any letter case, inside a folder name and within quotes; without ".exe" the
    // requested state passes through unchanged.
    QTest::newRow("program with folder is hidden") << "/tools/setup.exe"
                                                   << ""
                                                   << "/tools" << 1 << 0;
    QTest::newRow("program with parameters is hidden") << "/tools/setup.exe"
                                                       << "-q"
                                                       << "" << 3 << 0;
    QTest::newRow(".exe in a folder name") << "/a.exe.d/run.bat"
                                           << ""
                                           << "/w" << 4 << 0;
    QTest::newRow(".exe in any letter case") << "\"/t/Setup.ExE\""
                                             << ""
                                             << "/t" << 5 << 0;
    QTest::newRow(".exe without its dot is not") << "/t/exe/run.bat"
                                                 << ""
                                                 << "/t" << 3 << 3;
    QTest::newRow("folder given") << "/x/run.bat"
                                  << ""
                                  << "/x" << 2 << 2;
    QTest::newRow("parameters given") << "/x/run.bat"
                                      << "-v"
                                      << "" << 0 << 0;
    // With neither a folder nor parameters, the show state is always 1, whatever was asked for and
    // whatever the file is.
    QTest::newRow("neither: always normal") << "/x/run.bat"
                                            << ""
                                            << "" << 0 << 1;
    QTest::newRow("neither: even for a program") << "/t/setup.exe"
                                                 << ""
                                                 << "" << 0 << 1;
    QTest::newRow("neither: out of range too") << "/x/run.bat"
                                               << ""
                                               << "" << 9 << 1;
}

void TestLauncher::showState()
{
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, folder);
    QFETCH(qint32, show);
    QFETCH(qint32, expected);

    ScriptedShell shell;
    // Verb "edit" and owner 77 show that both reach the shell untouched.
    LaunchDocument(shell, file, show, parameters, folder, QStringLiteral("edit"), 77);
    QCOMPARE(shell.calls.size(), 1);
    const ScriptedShell::Call& call = shell.calls.first();
    QCOMPARE(call.show, expected);
    QCOMPARE(call.file, file);
    QCOMPARE(call.parameters, parameters);
    QCOMPARE(call.folder, folder);
    QCOMPARE(call.verb, QStringLiteral("edit"));
    QCOMPARE(call.owner, quintptr(77));
}

void TestLauncher::waitOpensWithShowStateInRange_data()
{
    QTest::addColumn<qint32>("show");
    QTest::addColumn<qint32>("expected");
    // Show states outside 0 to 6 become 6 on the way to the shell, while those inside are kept.
    QTest::newRow("7") << 7 << 6;
    QTest::newRow("-1") << -1 << 6;
    QTest::newRow("largest") << std::numeric_limits<qint32>::max() << 6;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("6") << 6 << 6;
}

void TestLauncher::waitOpensWithShowStateInRange()
{
    QFETCH(qint32, show);
    QFETCH(qint32, expected);

    ScriptedShell shell;
    // LaunchAndWait always asks for verb "open" with no parameters and owner 0.
    LaunchAndWait(shell, m_events, QStringLiteral("\"/w/run.bat\""), show, QStringLiteral("/w"));
    QCOMPARE(shell.calls.size(), 1);
    const ScriptedShell::Call& call = shell.calls.first();
    QCOMPARE(call.show, expected);
    QCOMPARE(call.verb, QStringLiteral("open"));
    QCOMPARE(call.file, QStringLiteral("\"/w/run.bat\""));
    QCOMPARE(call.parameters, QString());
    QCOMPARE(call.folder, QStringLiteral("/w"));
    QCOMPARE(call.owner, quintptr(0));
}

void TestLauncher::waitPollsUntilTheProcessEnds_data()
{
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<qint32>("result");
    QTest::addColumn<int>("passes");

    // 259 means still running. Each poll makes one event pass and one 100 ms wait, here three
    // polls before status 3 comes back.
    QTest::newRow("runs, then ends") << Statuses{259, 259, 3} << 3 << 3;
    QTest::newRow("ended already") << Statuses{0} << 0 << 1;
    // Only exactly 259 counts as running, so 260 is taken as a real exit code.
    QTest::newRow("exit code above 259") << Statuses{259, 260} << 260 << 2;
    // An unreadable status ends the wait with 0.
    QTest::newRow("unreadable at once") << Statuses{std::nullopt} << 0 << 1;
    QTest::newRow("unreadable later") << Statuses{259, 259, std::nullopt} << 0 << 3;
}

void TestLauncher::waitPollsUntilTheProcessEnds()
{
    QFETCH(Statuses, statuses);
    QFETCH(qint32, result);
    QFETCH(int, passes);

    ScriptedShell shell;
    shell.statuses = statuses;
    QCOMPARE(LaunchAndWait(shell, m_events, QStringLiteral("/w/run.bat"), 0, QStringLiteral("/w")),
             result);
    QCOMPARE(m_passes, passes);
    // One 100 ms wait is expected for every event pass.
    QCOMPARE(shell.waits, QList<int>(passes, 100));
}

void TestLauncher::realProgramReturnsItsCodeAfterItsRunTime()
{
    TempTree tree;
    const QString path = program(tree, QStringLiteral("slow"), "#!/bin/sh\nsleep 0.3\nexit 3\n");
    LinuxShell shell(kInterpreter, DesktopRecorder().opener());

    QElapsedTimer clock;
    clock.start();
    // The quoted path, with the tree's root as working folder, goes to the real shell, which
    // starts the script.
    QCOMPARE(LaunchAndWait(shell, m_events, quoted(path), 0, tree.root()), 3);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(elapsed >= 300, QByteArray::number(elapsed));
    // Events go through while it waits, about once per 100 ms and no more:
    // the wait sleeps between polls rather than spinning.
    QVERIFY2(m_passes >= 2, QByteArray::number(m_passes));
    // For example, a run of 320 ms allows at most 320 / 100 + 2 = 5 passes.
    QVERIFY2(m_passes <= elapsed / 100 + 2, QByteArray::number(m_passes));
}

void TestLauncher::realExitStatus_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint32>("code");
    QTest::newRow("success") << QByteArray("exit 0") << 0;
    QTest::newRow("failure") << QByteArray("exit 3") << 3;
    QTest::newRow("largest") << QByteArray("exit 255") << 255;
    // SIGKILL is signal 9, so the expected status is 137.
    QTest::newRow("killed by a signal: 128 + signal") << QByteArray("kill -KILL $$") << 128 + 9;
}

void TestLauncher::realExitStatus()
{
    QFETCH(QByteArray, body);
    QFETCH(qint32, code);

    TempTree tree;
    const QString path = program(tree, QStringLiteral("p"), "#!/bin/sh\n" + body + '\n');
    LinuxShell shell(kInterpreter, DesktopRecorder().opener());
    // Calls execute directly rather than through LaunchDocument, so the test gets the process
    // handle.
    ShellLaunch launch = shell.execute(0, QStringLiteral("open"), path, {}, {}, 0);
    QCOMPARE(launch.code, LinuxShell::kLaunched);
    QVERIFY(launch.process);
    launch.process->waitForExit(30000);
    QCOMPARE(launch.process->exitStatus(), std::optional<qint32>(code));
    // Reaped once, the status is kept.
    QCOMPARE(launch.process->exitStatus(), std::optional<qint32>(code));
}

void TestLauncher::linuxShellFailureCodes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<qint32>("code");

    // In file and folder, "$" is replaced by the tree's root and a lone "." stands for the root
    // itself.
    QTest::newRow("missing file") << "missing.bat"
                                  << "."
                                  << "open" << 2;
    QTest::newRow("missing program, absolute") << "$/missing"
                                               << ""
                                               << "open" << 2;
    QTest::newRow("empty name") << ""
                                << ""
                                << "open" << 2;
    QTest::newRow("missing folder on the way") << "nofolder/x.bat"
                                               << "."
                                               << "open" << 3;
    QTest::newRow("missing working folder") << "run.bat"
                                            << "$/nofolder"
                                            << "open" << 3;
    QTest::newRow("working folder is a file") << "run.bat"
                                              << "$/run.bat"
                                              << "open" << 3;
    QTest::newRow("invalid executable") << "garbage"
                                        << "."
                                        << "open" << 11;
    // For a batch file, both a missing interpreter and an unknown verb fail with 31.
    QTest::newRow("no interpreter for batch files") << "run.bat"
                                                    << "."
                                                    << "nointerpreter" << 31;
    QTest::newRow("unknown verb") << "run.bat"
                                  << "."
                                  << "print" << 31;
    // Root passes permission checks, so the locked folder would not block it; this row is added
    // only for other users.
    if (::geteuid() != 0)
        QTest::newRow("not permitted") << "locked/x.bat"
                                       << "."
                                       << "open" << 5;
}

void TestLauncher::linuxShellFailureCodes()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, verb);
    QFETCH(qint32, code);

    TempTree tree;
    tree.file(QStringLiteral("run.bat"), "del x\r\n");
    // Marked executable, but its bytes are no program; the 17 bytes include the literal's closing
    // NUL.
    program(tree, QStringLiteral("garbage"), QByteArray("\x01\x02 not a program", 17));
    tree.file(QStringLiteral("locked/x.bat"), "del x\r\n");
    // Clearing every permission on "locked" makes x.bat inside it unreachable.
    QFile::setPermissions(tree.path(QStringLiteral("locked")), {});
    const auto expand = [&tree](QString text) {
        return text == u"." ? tree.root() : text.replace(u'$', tree.root());
    };

    const bool noInterpreter = verb == u"nointerpreter";
    DesktopRecorder desktop;
    // For the nointerpreter row, the shell is given an interpreter path that does not exist and
    // the verb becomes "open".
    LinuxShell shell(noInterpreter ? tree.path(QStringLiteral("none/velloran-cmd")) : kInterpreter,
                     desktop.opener());
    const ShellLaunch launch = shell.execute(0, noInterpreter ? QStringLiteral("open") : verb,
                                             expand(file), QString(), expand(folder), 0);
    // The permissions are restored right after the call, before any check can end the test early.
    QFile::setPermissions(tree.path(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(launch.code, code);
    QVERIFY(!launch.process);
    // A failed launch never reaches the desktop opener.
    QVERIFY(desktop.opened.isEmpty());
}

void TestLauncher::childRunsDetachedInTheWorkingFolder_data()
{
    QTest::addColumn<qint32>("show");
    QTest::newRow("hidden") << 0;
    QTest::newRow("normal") << 1;
}

void TestLauncher::childRunsDetachedInTheWorkingFolder()
{
    QFETCH(qint32, show);

    TempTree tree;
    const QString work = tree.folder(QStringLiteral("work dir"));
    tree.file(QStringLiteral("work dir/keep.txt"), "kept");
    // Read the descriptors the probe was given before it redirects its own.
    program(tree, QStringLiteral("work dir/probe"),
            "#!/bin/sh\n"
            "fds=\"$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\"\n"
            "{ pwd; echo \"$fds\"\n"
            "  test \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ && echo own-session\n"
            "  printf '%s\\n' \"$@\"; } > report.txt\n");

    LinuxShell shell(kInterpreter, DesktopRecorder().opener());
    // The parameters split into words like a batch line: quotes group and an empty pair gives an
    // empty word. Nothing is expanded or redirected, and the quoted program name is found in the
    // working folder.
    ShellLaunch launch = shell.execute(
        0, QStringLiteral("open"), QStringLiteral("\"probe\""),
        QStringLiteral("\"a b\" c;d $HOME `touch x` -rf > out.txt \"\" it's"), work, show);
    QCOMPARE(launch.code, LinuxShell::kLaunched);
    QVERIFY(launch.process);
    launch.process->waitForExit(30000);
    QCOMPARE(launch.process->exitStatus(), std::optional<qint32>(0));

    // A hidden run points output and errors at /dev/null, while a normal run inherits this test's
    // own descriptors.
    const QString output = show == 0 ? QStringLiteral("/dev/null") : linkTarget("/proc/self/fd/1");
    const QString errors = show == 0 ? QStringLiteral("/dev/null") : linkTarget("/proc/self/fd/2");
    const QStringList report =
        QString::fromUtf8(tree.read(QStringLiteral("work dir/report.txt"))).split(u'\n');
    // The report lines are the working folder, stdin, stdout, stderr and the own-session mark,
    // then one argument per line. The last empty entry comes from the final newline.
    QCOMPARE(report, (QStringList{work, "/dev/null", output, errors, "own-session", "a b", "c;d",
                                  "$HOME", "`touch", "x`", "-rf", ">", "out.txt", "", "it's", ""}));
    // Neither the backquoted touch nor the redirection ran.
    QVERIFY(!QFile::exists(tree.path(QStringLiteral("work dir/x"))));
    QVERIFY(!QFile::exists(tree.path(QStringLiteral("work dir/out.txt"))));
}

void TestLauncher::batchFileRunsThroughTheInterpreter()
{
    TempTree tree;
    const QString work = tree.folder(QStringLiteral("a.exe.d"));
    tree.file(QStringLiteral("a.exe.d/victim.txt"));
    tree.file(QStringLiteral("a.exe.d/keep.txt"));
    // The upper-case .BAT extension still sends the file through the interpreter, whose last line
    // gives the result 4.
    tree.file(QStringLiteral("a.exe.d/Run.BAT"), "del victim.txt\r\nsh -c \"exit 4\"");
    LinuxShell shell(kInterpreter, DesktopRecorder().opener());

    QCOMPARE(LaunchAndWait(shell, m_events, quoted(work + QStringLiteral("/Run.BAT")), 1, work), 4);
    QVERIFY(!QFile::exists(work + QStringLiteral("/victim.txt")));
    QVERIFY(QFile::exists(work + QStringLiteral("/keep.txt")));

    // The design's missing-file result, through the real shell.
    QCOMPARE(LaunchAndWait(shell, m_events, quoted(work + QStringLiteral("/gone.bat")), 0, work),
             53 - 2147221504);
}

void TestLauncher::desktopGetsFoldersAddressesAndDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<qint32>("code");

    // Folders, web addresses and documents go to the desktop opener with quotes removed and
    // relative names joined to the folder. The code is 42 when the opener succeeds and 31 when it
    // fails.
    QTest::newRow("folder") << "$/Samples"
                            << ""
                            << "$/Samples" << true << 42;
    QTest::newRow("folder in quotes") << "\"$/Samples\""
                                      << ""
                                      << "$/Samples" << true << 42;
    QTest::newRow("relative folder") << "Samples"
                                     << "$"
                                     << "$/Samples" << true << 42;
    QTest::newRow("web address") << "https://example.org/velloran"
                                 << ""
                                 << "https://example.org/velloran" << true << 42;
    QTest::newRow("document") << "$/Samples/a.ogg"
                              << ""
                              << "$/Samples/a.ogg" << true << 42;
    QTest::newRow("nothing opens it") << "$/Samples"
                                      << ""
                                      << "$/Samples" << false << 31;
}

void TestLauncher::desktopGetsFoldersAddressesAndDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, opened);
    QFETCH(bool, opens);
    QFETCH(qint32, code);

    TempTree tree;
    tree.file(QStringLiteral("Samples/a.ogg"));
    DesktopRecorder desktop;
    desktop.opens = opens;
    LinuxShell shell(kInterpreter, desktop.opener());
    // Only "$" is expanded here, so an empty folder stays empty.
    const auto expand = [&tree](QString text) { return text.replace(u'$', tree.root()); };

    const LaunchResult launch =
        LaunchDocument(shell, expand(file), 1, {}, expand(folder), QStringLiteral("open"), 0);
    QCOMPARE(launch.code, code);
    QCOMPARE(launch.error.has_value(), !opens);
    // The desktop path never hands back a process.
    QVERIFY(!launch.process);
    QCOMPARE(desktop.opened, QStringList{expand(opened)});

    if (opens) {
        // Nothing of ours to wait for: one pass.
        QCOMPARE(LaunchAndWait(shell, m_events, expand(file), 1, expand(folder)), 0);
        QCOMPARE(m_passes, 1);
    }
}

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
