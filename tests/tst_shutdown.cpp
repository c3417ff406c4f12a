#include "support/AudioFixtures.h"
#include "support/RunFixture.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"
#include "support/WindowFixture.h"

#include <cstdlib>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

using namespace velloran;

// Closing the window in the middle of a run ends the program at once; the
// script that was already started finishes on its own.
class TestShutdown final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingMidRunEndsProgramScriptLivesOn();
    void killedMidRunThenNextRunCompletes();

private:
    static void startChild(QProcess& program, const QString& mode, const QString& root);
};

namespace {
// The program side: a window that starts a run and is closed as soon as the
// script is running.
int runChild(const QString& mode, const QString& root)
{
    TempSettings settings;
    WindowFixture fixture{settings.file()};
    fixture.environment.variables.insert("TEMP", root + "/work");
    fixture.endProgram = [] { std::_Exit(0); };
    Form1& form = fixture.start();
    fixture.control<QLineEdit>("Text1")->setText(root + "/out/");
    form.fileList().append(root + "/in/long.ogg");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (mode == "--close" && QFile::exists(root + "/work/audio.nfo") &&
            QFile::exists(root + "/work/audio.ogg"))
            form.close();
    });
    poll.start(1);
    QTest::mouseClick(fixture.control<QPushButton>("PushButton2"), Qt::LeftButton);
    return 3; // the run ended without the window closing
}
} // namespace

void TestShutdown::closingMidRunEndsProgramScriptLivesOn()
{
    TempTree tree;
    QVERIFY(AudioFixtures::writeOgg(tree.path("in/long.ogg"), 20.0));
    tree.folder("out");
    ::chmod(QFile::encodeName(tree.folder("work")).constData(), 0700);

    QProcess program;
    startChild(program, "--close", tree.root());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The program is gone while the script still works.
    QVERIFY(QFile::exists(tree.path("work/audio.nfo")));
    // The script finishes on its own; nothing of the run copies its result.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(tree.path("work/audio.nfo")), 60000);
    QVERIFY(QFile::exists(tree.path("work/audio.mp3")));
    QVERIFY(QDir(tree.path("out")).isEmpty());
    // The interrupted run leaves its tool kit behind for the next run.
    QVERIFY(QFile::exists(tree.path("work/lame.exe")));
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

void TestShutdown::killedMidRunThenNextRunCompletes()
{
    RunFixture next;
    TempTree& tree = next.tree;
    next.ogg("in/long.ogg", 20.0);
    QProcess program;
    startChild(program, "--hold", tree.root());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tree.path("work/audio.nfo")), 30000);
    program.kill();
    QVERIFY(program.waitForFinished());
    // The script the killed program started finishes on its own first.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(tree.path("work/audio.nfo")), 60000);
    QVERIFY(QFile::exists(tree.path("work/lame.exe")));
    QVERIFY(QFile::exists(tree.path("work/velloran.lock")));

    next.host.list << next.ogg("in/next.ogg", 1.0);
    next.run();
    QCOMPARE(next.ui.boxTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(tree.path("out/next.mp3")));
    QTRY_COMPARE(RunFixture::entries(next.work), QStringList{"audio.mp3"});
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
