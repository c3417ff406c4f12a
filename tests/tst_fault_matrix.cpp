/*
 * Checks that a conversion run through RunFixture loses nothing and tells the user when faults
 * strike. The faults are a tool killed mid-item, the output folder removed, a full disk, an unsafe
 * TEMP, hostile or undecodable names, a thousand-row list with bad rows, and a damaged settings
 * store. init gives each test function a new RunFixture. Several tests hook env.events' observer
 * to act while the run is under way, then read the first message box and the output folder. The
 * settings test uses a WindowFixture and checks which labelled steps of Form_Load reported.
 */
#include "platform/OsError.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QDirIterator>
#include <QPushButton>
#include <QtTest>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
// Pid of a running tool of the kit, started from the given work folder.
pid_t runningTool(const QString& work)
{
    // Each process's exe link is compared with the two tool paths inside the work folder; an entry
    // without such a link yields an empty target and never matches.
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString proc = it.next();
        const QString exe = QFile::symLinkTarget(proc + "/exe");
        if (exe == work + "/lame.exe" || exe == work + "/oggdec.exe")
            return pid_t(QFileInfo(proc).fileName().toInt());
    }
    // Zero means no tool is running at this moment; the caller treats it as false and tries again
    // at the next event.
    return 0;
}
} // namespace

// Faults during a run, bad input and a damaged store: nothing is lost and the
// user is told.
class TestFaultMatrix final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f = std::make_unique<RunFixture>(); }
    void toolKilledMidItem();
    void destinationFolderRemovedDuringRun();
    void destinationDiskFull();
    void unsafeTemp_data();
    void unsafeTemp();
    void awkwardNames();
    void thousandRowsEveryThirdBad();
    void damagedSettingsStore_data();
    void damagedSettingsStore();

private:
    std::unique_ptr<RunFixture> f;
    TempSettings m_settings;
};

void TestFaultMatrix::toolKilledMidItem()
{
    // Sixty seconds of audio keeps a tool running long enough for the observer to catch it.
    const QString longSource = f->ogg("in/long.ogg", 60);
    f->host.list << longSource << f->ogg("in/short.ogg", 1);
    bool killed = false;
    f->env.events.setObserver([&] {
        if (killed)
            return;
        // The flag limits this to a single kill per run.
        if (const pid_t tool = runningTool(f->work)) {
            ::kill(tool, SIGKILL);
            killed = true;
        }
    });
    f->run();
    QVERIFY(killed);
    // Killed before any audio came out, the item failed; later, what the tools
    // made is kept and named as short; killed once the audio was all out, the
    // result is whole.
    const QString message = f->ui.boxes.first().text;
    const bool failed = message.startsWith("Done.\n\n1 of 2 files could not be converted:\n" +
                                           longSource + ": it could not be decoded or encoded");
    const bool kept =
        QRegularExpression("^Done\\.\\n\\nSaved, but shorter than their source:\\n" +
                           QRegularExpression::escape(longSource) +
                           ": saved, but it holds \\d+\\.\\d s of the source's 60\\.0 s$")
            .match(message)
            .hasMatch();
    const bool whole = message == "Done." &&
                       qAbs(AudioFixtures::mp3Duration(f->tree.path("out/long.mp3")) - 60) < 0.05;
    QVERIFY2(failed || kept || whole, qPrintable(message));
    // If the item failed, only short.mp3 is there; in the other two outcomes, long.mp3 sits beside
    // it.
    QCOMPARE(RunFixture::entries(f->tree.path("out")),
             (failed ? QStringList{"short.mp3"} : QStringList{"long.mp3", "short.mp3"}));
}

void TestFaultMatrix::destinationFolderRemovedDuringRun()
{
    f->host.list << f->ogg("in/a.ogg") << f->ogg("in/b.ogg");
    f->env.events.setObserver([&] {
        // Once audio.nfo shows up in the work folder, the output folder is removed, so both items
        // find it gone when they save.
        if (QFile::exists(f->work + "/audio.nfo"))
            QDir(f->tree.path("out")).removeRecursively();
    });
    f->run();
    QVERIFY(!QFileInfo::exists(f->tree.path("out")));
    const QString message = f->ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\n2 of 2 files could not be converted:"),
             qPrintable(message));
    QCOMPARE(message.count("the folder does not exist"), 2);
}

void TestFaultMatrix::destinationDiskFull()
{
    const QString full = f->tree.folder("full");
    // A 64 KiB tmpfs cannot hold ten seconds of MP3. Mounting needs privileges, so the test skips
    // where the mount fails.
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("this machine cannot mount a small file system");
    struct Unmount
    {
        QByteArray path;
        // The destructor unmounts on every way out of the test, including the early return of a
        // failed check.
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(full)};
    f->tree.file("full/a.mp3", "an earlier result");
    f->host.list << f->ogg("in/a.ogg", 10);
    f->options.setFolder(full);
    f->run();
    // The earlier file of the same name survives untouched, and no partial or temporary file is
    // left beside it.
    QCOMPARE(f->tree.read("full/a.mp3"), QByteArray("an earlier result"));
    QCOMPARE(RunFixture::entries(full), QStringList{"a.mp3"});
    QVERIFY(f->ui.boxes.first().text.contains("the result could not be saved: " +
                                              OsError(ENOSPC).words(FileCall::Write)));
}

void TestFaultMatrix::unsafeTemp_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::newRow("folder others can write") << false;
    QTest::newRow("a file") << true;
}

void TestFaultMatrix::unsafeTemp()
{
    QFETCH(bool, isFile);
    const QString temp =
        isFile ? f->tree.file("temp-file", "not a folder") : f->tree.folder("shared");
    if (!isFile)
        ::chmod(QFile::encodeName(temp).constData(), 0777);
    // TEMP points at the unsafe place; the checks below show that nothing was written there.
    f->env.variables.insert("TEMP", temp);
    f->host.list << f->ogg("in/a.ogg");
    f->run();
    if (isFile)
        QCOMPARE(f->tree.read("temp-file"), QByteArray("not a folder"));
    else
        QVERIFY(RunFixture::entries(temp).isEmpty());
    // The run went on in a private folder of its own.
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(f->tree.path("out/a.mp3")));
}

void TestFaultMatrix::awkwardNames()
{
    const QStringList names = {"it's \"quoted\".ogg", "$HOME and $(touch canary).ogg",
                               "a; touch canary.ogg", "b & c.ogg",
                               "`touch canary`.ogg",  "-leading dash.ogg",
                               "  spaced  out  .ogg", "Ærøskøbing été.ogg",
                               "日本語.ogg"};
    const QString sample = f->ogg("sample.ogg", 0.5);
    for (const QString& name : names) {
        // The first copy fails while in/ does not exist yet; the folder is then made and the copy
        // tried again.
        QVERIFY(
            QFile::copy(sample, f->tree.path("in/" + name)) ||
            (QDir().mkpath(f->tree.path("in")) && QFile::copy(sample, f->tree.path("in/" + name))));
        f->host.list << f->tree.path("in/" + name);
    }
    // A name that is not UTF-8 cannot be named faithfully: it is reported.
    const QByteArray raw = QFile::encodeName(f->tree.path("in/")) + "bad\xff.ogg";
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString lossy = QFile::decodeName(raw);
    f->host.list << lossy;
    // Any name that reached a shell would create a canary here or in the tree.
    const QString cwdCanary = QDir::currentPath() + "/canary";
    f->run();

    const QString message = f->ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\n1 of 10 files could not be converted:\n" + lossy +
                                ": the file could not be read"),
             qPrintable(message));
    for (const QString& name : names) {
        // chopped(4) removes ".ogg", so each result keeps its awkward name with .mp3 in its place.
        const QString mp3 = f->tree.path("out/" + name.chopped(4) + ".mp3");
        QVERIFY2(qAbs(AudioFixtures::mp3Duration(mp3) - 0.5) < 0.1, qPrintable(mp3));
    }
    // Nothing but the conversions happened.
    QDirIterator it(f->tree.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(!it.next().endsWith("canary"));
    QVERIFY(!QFile::exists(cwdCanary));
}

void TestFaultMatrix::thousandRowsEveryThirdBad()
{
    const QString sample = f->ogg("sample.ogg", 0.3);
    QDir().mkpath(f->tree.path("in"));
    QStringList bad;
    // Every i with i % 3 == 2 is bad, which makes 333 of 1000. i / 3 % 3 rotates the kind of
    // damage: i = 2 is missing, i = 5 has only a header, and i = 8 holds 4096 't' bytes.
    for (int i = 0; i < 1000; ++i) {
        const QString path = f->tree.path(QStringLiteral("in/%1.ogg").arg(i, 4, 10, QChar('0')));
        if (i % 3 != 2) {
            QFile::copy(sample, path);
        } else {
            switch (i / 3 % 3) {
            case 0:
                break; // missing
            case 1:
                // mid strips the root and its slash, because tree.file takes a relative name.
                f->tree.file(path.mid(f->tree.root().size() + 1), "OggS, then nothing");
                break;
            case 2:
                f->tree.file(path.mid(f->tree.root().size() + 1), QByteArray(4096, 't'));
                break;
            }
            bad << path;
        }
        f->host.list << path;
    }
    f->run();
    const QString message = f->ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\n333 of 1000 files could not be converted:\n"),
             qPrintable(message.left(200)));
    // The message names the first ten bad rows and counts the rest: 333 - 10 = 323.
    for (int k = 0; k < 10; ++k)
        QVERIFY(message.contains(bad[k] + ": "));
    QVERIFY(message.endsWith("\nand 323 more"));
    // 1000 - 333 = 667 results are saved.
    QCOMPARE(RunFixture::entries(f->tree.path("out")).size(), 667);
    // QTRY retries until the work folder settles, holding only audio.mp3.
    QTRY_COMPARE(RunFixture::entries(f->work), QStringList{"audio.mp3"});
}

void TestFaultMatrix::damagedSettingsStore_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QStringList>("labels");
    // Garbage in every key is reported only at labels 134 and 136; an unreadable store also fails
    // twice at 108 and once at 132.
    QTest::newRow("garbage in every key") << false << QStringList{"134", "136"};
    QTest::newRow("unreadable") << true << QStringList{"108", "108", "132", "134", "136"};
}

void TestFaultMatrix::damagedSettingsStore()
{
    QFETCH(bool, unreadable);
    QFETCH(QStringList, labels);
    m_settings.clear();
    WindowFixture fixture(m_settings.file());
    if (unreadable) {
        // A folder where the store's file should be cannot be read as a store; the
        // failing test of the sample-list step runs its action, which fails too.
        QDir().mkpath(m_settings.file());
    } else {
        for (const char* key : {"Option1", "Option2", "Text1", "LastFolderDot", "Extension",
                                "LastFolder", "Snapshot"})
            fixture.settings.write(key, "\x01\x7f garbage \xc3\xbf ?*");
    }
    Form1& form = fixture.start();
    QStringList reported;
    for (const auto& box : fixture.ui.boxes) {
        QCOMPARE(box.title, QString("Application Error"));
        // Keeps only the label between "Form_Load at line " and the next carriage return, such as
        // 134.
        reported << box.text.section("Form_Load at line ", 1).section('\r', 0, 0);
    }
    QVERIFY2(reported == labels, qPrintable(reported.join(' ')));
    // The window works: rows can be added and cleared.
    fixture.ui.boxes.clear();
    form.fileList().append("/x.ogg");
    // PushButton7 empties the list, and an empty list afterwards shows the window still responds.
    QTest::mouseClick(fixture.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCOMPARE(form.fileList().count(), 0);
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
