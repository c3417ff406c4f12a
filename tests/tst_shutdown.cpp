#include "support/AudioFixtures.h"
#include "support/RunFixture.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"
#include "support/WindowFixture.h"

#include <csignal>
#include <cstdlib>
#include <QLineEdit>
#include <QMultiHash>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

using namespace velloran;

// Closing the window in the middle of a run, or killing the program, ends the
// program at once and the script and tools it started with it.
class TestShutdown final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingMidRunEndsProgramAndItsTools();
    void killedMidRunThenNextRunAtOnceConvertsAll();
    void aKilledInterpreterTakesItsToolsAlong();

private:
    static void startChild(QProcess& program, const QString& mode, const QString& root);
};

namespace {
// The processes working in the folder, the script and its tools: their
// names and ids.
QMultiHash<QString, pid_t> processIdsIn(const QString& folder)
{
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    QMultiHash<QString, pid_t> found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toInt() > 0 && QFileInfo("/proc/" + pid + "/cwd").canonicalFilePath() == wanted) {
            QFile name("/proc/" + pid + "/comm");
            found.insert(name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QString(),
                         pid_t(pid.toInt()));
        }
    }
    return found;
}

QStringList processesIn(const QString& folder)
{
    QStringList names = processIdsIn(folder).keys();
    names.sort();
    return names;
}

bool toolRunningIn(const QString& folder)
{
    const QStringList names = processesIn(folder);
    return names.contains("oggdec.exe") || names.contains("lame.exe");
}

// The program side: a window that starts a run and is closed as soon as the
// script is running.
int runChild(const QString& mode, const QString& root)
{
    TempSettings settings;
    WindowFixture fixture{settings.file()};
    fixture.environment.variables.insert("TEMP", root + "/temp");
    fixture.endProgram = [] { std::_Exit(0); };
    Form1& form = fixture.start();
    fixture.control<QLineEdit>("Text1")->setText(root + "/out/");
    form.fileList().append(root + "/in/long.ogg");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (mode == "--close" && QFile::exists(root + "/temp/velloran/audio.nfo") &&
            QFile::exists(root + "/temp/velloran/audio.ogg"))
            form.close();
    });
    poll.start(1);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton2"), Qt::LeftButton);
    return 3; // the run ended without the window closing
}
} // namespace

void TestShutdown::closingMidRunEndsProgramAndItsTools()
{
    TempTree tree;
    QVERIFY(AudioFixtures::writeOgg(tree.path("in/long.ogg"), 20.0));
    tree.folder("out");
    ::chmod(QFile::encodeName(tree.folder("temp")).constData(), 0700);

    QProcess program;
    startChild(program, "--close", tree.root());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Nothing of the run works on, and nothing copies a result.
    QTRY_COMPARE_WITH_TIMEOUT(processesIn(tree.path("temp/velloran")), QStringList(), 10000);
    QVERIFY(!QFile::exists(tree.path("temp/velloran/audio.mp3")));
    QVERIFY(QDir(tree.path("out")).isEmpty());
    // Nor does anything of the interrupted run stay.
    QCOMPARE(RunFixture::entries(tree.path("temp/velloran")), QStringList());
}

void TestShutdown::startChild(QProcess& program, const QString& mode, const QString& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The child ends without its destructors: whatever temporary folders it
    // makes must lie in the test's own tree, which the test removes.
    environment.insert("TMPDIR", root);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {mode, root});
}

void TestShutdown::killedMidRunThenNextRunAtOnceConvertsAll()
{
    RunFixture next;
    TempTree& tree = next.tree;
    next.ogg("in/long.ogg", 60.0);
    QProcess program;
    startChild(program, "--hold", tree.root());
    QTRY_VERIFY_WITH_TIMEOUT(toolRunningIn(next.work), 30000);
    program.kill();
    QVERIFY(program.waitForFinished());

    // At once: the old tools must neither delete the new run's files nor
    // outlive it.
    next.host.list << next.ogg("in/a.ogg", 1.0) << next.ogg("in/b.ogg", 2.0)
                   << tree.path("in/long.ogg");
    next.run();
    QCOMPARE(next.ui.boxTexts(), QStringList{"Done."});
    for (const char* name : {"out/a.mp3", "out/b.mp3", "out/long.mp3"})
        QVERIFY2(QFile::exists(tree.path(name)), name);
    QCOMPARE(processesIn(next.work), QStringList());
    QCOMPARE(RunFixture::entries(next.work), QStringList{"audio.mp3"});
}

// The interpreter is killed while the encoder works (held still, so that only
// the end of its group can end it): the encoder ends with it, and the item
// says what happened.
void TestShutdown::aKilledInterpreterTakesItsToolsAlong()
{
    RunFixture f;
    const QString source = f.ogg("in/long.ogg", 120.0);
    f.host.list << source;
    QList<pid_t> held;
    bool killed = false;
    f.env.events.setObserver([&] {
        const QMultiHash<QString, pid_t> running = processIdsIn(f.work);
        if (killed || !running.contains("lame.exe") || !running.contains("velloran-cmd"))
            return;
        held << running.value("lame.exe");
        ::kill(held.last(), SIGSTOP);
        killed = ::kill(running.value("velloran-cmd"), SIGKILL) == 0;
    });
    f.run();
    QVERIFY(killed);
    // The group's end is sent as the run ends; the encoder leaves soon after.
    bool ended = false;
    for (int wait = 0; !ended && wait < 100; ++wait) {
        ended = processesIn(f.work).isEmpty();
        if (!ended)
            QTest::qWait(100);
    }
    for (const pid_t pid : std::as_const(held))
        ::kill(pid, SIGKILL); // whatever the outcome, nothing of the test lives on
    QVERIFY2(ended, qPrintable(processesIn(f.work).join(", ")));
    const QString message = f.ui.boxTexts().value(0);
    QVERIFY2(message.contains(source + ": the conversion tools were stopped (signal 9)"),
             qPrintable(message));
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && (QByteArray(argv[1]) == "--close" || QByteArray(argv[1]) == "--hold"))
        return runChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TestShutdown test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shutdown.moc"
