/*
 * Runs whole conversions over real files and the real tools through RunFixture, then checks the
 * closing box text and the files left behind. Numbered result names never overwrite a user's file.
 * Odd, damaged or non-Vorbis sources get a stated reason. A small, read-only or full disk is
 * reported per item, and later items still convert. A table of cases drives one data-driven test;
 * the other tests mount small tmpfs file systems, wrap the shell to count or react to its scripts,
 * or fork as another user, skipping where the machine cannot.
 */
#include "logic/engine/ConversionRun.h"
#include "platform/OsError.h"
#include "platform/RunLock.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

namespace {
// A run over real files with the real tools: what a case puts in place, and
// what must hold after the run, given the closing message.
struct Case
{
    const char* name;
    // Sets up sources, list rows and files before the run. A failing QVERIFY here only returns
    // from the lambda.
    std::function<void(RunFixture&)> arrange;
    // Receives the text of the last box shown, and is called only when arrange did not fail.
    std::function<void(RunFixture&, const QString& message)> check;
};

// Path of a result with the given name in the output folder out/.
QString out(RunFixture& f, const QString& name)
{
    return f.tree.path("out/" + name);
}

bool lasts(const QString& mp3, double seconds)
{
    // The MP3's measured duration must lie within 0.15 s of the expected length, so for 0.5 s
    // anything strictly between 0.35 and 0.65 s passes.
    return qAbs(AudioFixtures::mp3Duration(mp3) - seconds) < 0.15;
}

QString oggAt(RunFixture& f, const QString& relative, double seconds)
{
    return f.ogg(relative, seconds);
}

const QList<Case>& cases()
{
    // Built once on first use and then kept, so safeguards_data() and safeguards() index the same
    // rows.
    static const QList<Case> table = {
        {"a numbered name skips a file that was there before",
         [](RunFixture& f) {
             f.host.list << oggAt(f, "one/song.ogg", 0.5) << oggAt(f, "two/song.ogg", 1.0);
             // out/song (2).mp3 is taken before the run. The second song.ogg must pass over it to
             // song (3).mp3, and the message must show that with an arrow.
             f.tree.file("out/song (2).mp3", "the user's own");
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(f.tree.read("out/song (2).mp3"), QByteArray("the user's own"));
             QVERIFY(lasts(out(f, "song.mp3"), 0.5));
             QVERIFY(lasts(out(f, "song (3).mp3"), 1.0));
             QVERIFY2(
                 message.contains(f.tree.path("two/song.ogg") + " → " + out(f, "song (3).mp3")),
                 qPrintable(message));
         }},
        {"the same source twice replaces its own result",
         [](RunFixture& f) {
             const QString a = oggAt(f, "in/a.ogg", 0.5);
             // The second row names the same file through in/../in. Only one a.mp3 may result, and
             // no rename may be listed.
             f.host.list << a << f.tree.path("in/../in/a.ogg");
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QCOMPARE(RunFixture::entries(f.tree.path("out")), QStringList{"a.mp3"});
         }},
        {"a destination that is a link stays a link",
         [](RunFixture& f) {
             f.host.list << oggAt(f, "in/a.ogg", 0.5);
             const QString real = f.tree.file("elsewhere/a.mp3", "old");
             // out/a.mp3 is a link to elsewhere/a.mp3. The result goes through the link: the link
             // survives and its target receives the new audio.
             QVERIFY(QFile::link(real, out(f, "a.mp3")));
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QVERIFY(QFileInfo(out(f, "a.mp3")).isSymLink());
             QVERIFY(lasts(f.tree.path("elsewhere/a.mp3"), 0.5));
         }},
        {"a listed file in the work folder is converted and left as it was",
         [](RunFixture& f) {
             const QString own = oggAt(f, "temp/velloran/audio.ogg", 0.5);
             // A copy taken before the run lets the check compare the listed work-folder file byte
             // for byte afterwards.
             f.tree.file("as-it-was.ogg", f.tree.read("temp/velloran/audio.ogg"));
             f.host.list << own << oggAt(f, "in/b.ogg", 1.0);
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QCOMPARE(f.tree.read("temp/velloran/audio.ogg"), f.tree.read("as-it-was.ogg"));
             QVERIFY(lasts(out(f, "audio.mp3"), 0.5));
             QVERIFY(lasts(out(f, "b.mp3"), 1.0));
             // Afterwards the work folder holds only the user's listed audio.ogg, and the run's
             // own velloran-run folder is gone.
             QCOMPARE(RunFixture::entries(f.work), QStringList{"audio.ogg"});
             QVERIFY(!QFileInfo::exists(f.work + "/velloran-run"));
         }},
        {"listed files under the work names in the run's own folder too",
         [](RunFixture& f) {
             const QString inner = f.tree.folder("temp/velloran/velloran-run");
             ::chmod(QFile::encodeName(inner).constData(), 0700);
             // Both sources are called audio.ogg, one inside velloran-run and one beside it. The
             // results come out in list order as audio.mp3 and audio (2).mp3.
             f.host.list << oggAt(f, "temp/velloran/velloran-run/audio.ogg", 0.5)
                         << oggAt(f, "temp/velloran/audio.ogg", 1.0);
             f.tree.file("as-it-was.ogg", f.tree.read("temp/velloran/velloran-run/audio.ogg"));
         },
         [](RunFixture& f, const QString& message) {
             QVERIFY2(message.startsWith("Done."), qPrintable(message));
             QCOMPARE(f.tree.read("temp/velloran/velloran-run/audio.ogg"),
                      f.tree.read("as-it-was.ogg"));
             QCOMPARE(RunFixture::entries(f.work + "/velloran-run"), QStringList{"audio.ogg"});
             // No velloran-run folder may be left nested inside the one the user put there.
             QVERIFY(!QFileInfo::exists(f.work + "/velloran-run/velloran-run"));
             QVERIFY(lasts(out(f, "audio.mp3"), 0.5));
             QVERIFY(lasts(out(f, "audio (2).mp3"), 1.0));
         }},
        {"a stream that starts at 600 s is converted",
         [](RunFixture& f) {
             const QString live = oggAt(f, "in/live.ogg", 2.0);
             // 600 × 44,100 = 26,460,000, which puts the stream's first sample at 600 s of 44.1
             // kHz audio. The result must still last 2 s.
             QVERIFY(AudioFixtures::shiftGranules(live, 600 * 44100));
             f.host.list << live;
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QVERIFY(lasts(out(f, "live.mp3"), 2.0));
         }},
        {"an ID3v2 tag in front of the first page",
         [](RunFixture& f) {
             const QString plain = oggAt(f, "plain.ogg", 1.0);
             QFile file(plain);
             QVERIFY(file.open(QIODevice::ReadOnly));
             // A ten-byte header and 20 zero bytes are put in front of the bytes of a plain Ogg
             // file.
             f.host.list << f.tree.file("in/tagged.ogg",
                                        QByteArray("ID3\x03\x00\x00\x00\x00\x00\x14", 10) +
                                            QByteArray(20, '\0') + file.readAll());
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QVERIFY(lasts(out(f, "tagged.mp3"), 1.0));
         }},
        {"two files joined end to end",
         [](RunFixture& f) {
             QFile first(oggAt(f, "first.ogg", 3.0)), second(oggAt(f, "second.ogg", 2.0));
             QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
             // The bytes of a 3 s file are followed by those of a 2 s file, so the result must
             // last 3 + 2 = 5 s.
             f.host.list << f.tree.file("in/chained.ogg", first.readAll() + second.readAll());
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QVERIFY(lasts(out(f, "chained.mp3"), 5.0));
         }},
        {"a source cut off inside a page is still reported",
         [](RunFixture& f) {
             QFile whole(oggAt(f, "whole.ogg", 3.0));
             QVERIFY(whole.open(QIODevice::ReadOnly));
             const QByteArray bytes = whole.readAll();
             // Two thirds of the bytes are kept, for example 30,000 of 45,000, so the file ends
             // partway through its data.
             f.host.list << f.tree.file("in/cut.ogg", bytes.left(bytes.size() * 2 / 3));
         },
         [](RunFixture& f, const QString& message) {
             QVERIFY2(message.contains(f.tree.path("in/cut.ogg") +
                                       ": it could not be decoded or encoded"),
                      qPrintable(message));
         }},
        {"a named pipe is refused and the run goes on",
         [](RunFixture& f) {
             QDir().mkpath(f.tree.path("in"));
             // The pipe is listed before a good file, so its refusal must not stop the good one
             // from converting.
             QCOMPARE(::mkfifo(QFile::encodeName(f.tree.path("in/pipe.ogg")).constData(), 0644), 0);
             f.host.list << f.tree.path("in/pipe.ogg") << oggAt(f, "in/b.ogg", 0.5);
         },
         [](RunFixture& f, const QString& message) {
             QVERIFY2(message.contains(f.tree.path("in/pipe.ogg") + ": it is not a regular file"),
                      qPrintable(message));
             QVERIFY(lasts(out(f, "b.mp3"), 0.5));
         }},
        {"a row removed during the run is still converted by it",
         [](RunFixture& f) {
             f.host.list << oggAt(f, "in/a.ogg", 0.5) << oggAt(f, "in/b.ogg", 0.5);
             // Runs on each progress text. While two rows are listed, it removes row 2, so this
             // happens once. b.mp3 must still be made.
             f.onProgressText = [&f] {
                 if (f.host.list.count() == 2)
                     f.host.list.remove(2);
             };
         },
         [](RunFixture& f, const QString& message) {
             QCOMPARE(message, QStringLiteral("Done."));
             QVERIFY(lasts(out(f, "b.mp3"), 0.5));
         }},
        {"the list of renamed results is capped",
         [](RunFixture& f) {
             const QString sample = oggAt(f, "sample.ogg", 0.3);
             for (int k = 0; k < 12; ++k) {
                 const QString path = f.tree.path(QStringLiteral("in/%1/x.ogg").arg(k));
                 QDir().mkpath(QFileInfo(path).path());
                 // Twelve copies of one sample, each named x.ogg in its own folder, all want
                 // x.mp3. One keeps that name and 11 are renamed.
                 QFile::copy(sample, path);
                 f.host.list << path;
             }
         },
         [](RunFixture&, const QString& message) {
             // Ten renames are listed with an arrow, and the eleventh is folded into "and 1 more".
             QCOMPARE(message.count(" → "), 10);
             QVERIFY2(message.endsWith("\nand 1 more"), qPrintable(message));
         }},
    };
    return table;
}

// Writes into a new file until the disk is full.
void fillUp(const QString& path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        qFatal("cannot fill %s", qPrintable(path));
    // Flushing each 4096-byte block at once makes the loop end at the first block the disk
    // refuses, rather than filling QFile's buffer.
    while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
    }
}

// The real shell, counting the scripts it starts and acting the moment each
// has ended.
class WatchedProcess final : public ProcessHandle
{
public:
    // m_onEnd refers to the shell's onEnd member, so the callback that is set at the time the
    // status is polled is the one that runs.
    WatchedProcess(std::unique_ptr<ProcessHandle> real, const std::function<void()>& onEnd)
        : m_real(std::move(real)), m_onEnd(onEnd)
    {
    }
    std::optional<qint32> exitStatus() override
    {
        const std::optional<qint32> status = m_real->exitStatus();
        // The first status other than kStillActive marks the end. std::exchange sets m_ended and
        // returns its old value, so later polls do not call m_onEnd again.
        if (status != kStillActive && !std::exchange(m_ended, true) && m_onEnd)
            m_onEnd();
        return status;
    }
    void waitForExit(int timeoutMs) override { m_real->waitForExit(timeoutMs); }

private:
    std::unique_ptr<ProcessHandle> m_real;
    const std::function<void()>& m_onEnd;
    bool m_ended = false;
};

class WatchedShell final : public Shell
{
public:
    explicit WatchedShell(Shell& real) : m_real(real) {}
    int launches = 0;
    std::function<void()> onEnd;
    ShellLaunch execute(quintptr owner, const QString& verb, const QString& file,
                        const QString& parameters, const QString& folder, qint32 show) override
    {
        // The count goes up before the real launch, so a launch that fails is counted too.
        ++launches;
        ShellLaunch launch = m_real.execute(owner, verb, file, parameters, folder, show);
        // Only a launch that produced a process is wrapped, and the wrapper takes ownership of the
        // real handle.
        if (launch.process)
            launch.process = std::make_unique<WatchedProcess>(std::move(launch.process), onEnd);
        return launch;
    }

private:
    Shell& m_real;
};

// Mounts a file system of its own on `folder` for one test; false where this
// machine does not allow it.
struct Mount
{
    QByteArray folder;
    bool mounted = false;
    Mount(const QString& path, const char* type, const char* source, unsigned long flags,
          const char* options, bool wanted = true)
        : folder(QFile::encodeName(path))
    {
        // With wanted false nothing is mounted and mounted stays false, so a data row can keep the
        // real work folder.
        mounted = wanted && ::mount(source, folder.constData(), type, flags, options) == 0;
    }
    ~Mount()
    {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    }
};
} // namespace

// The run's own safeguards never lose a file, and never refuse a good one.
class TestRunSafeguards final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function and each data row gets a new fixture, which cleanup drops, so no files or
    // rows carry over.
    void init() { f = std::make_unique<RunFixture>(); }
    void cleanup() { f.reset(); }
    void safeguards_data();
    void safeguards();
    void workFolderThatCannotBeWritten_data();
    void workFolderThatCannotBeWritten();
    void aWaveTooLargeForTheWorkDiskRunsNoTools();
    void aStagedCopyTooLargeForTheWorkDisk();
    void aTagWriteOnAFullWorkDiskFailsTheItem();
    void whatEarlierRunsLeftGoes();
    void destinationOnReadOnlyDrive();
    void theLockIsFreeWhileDoneIsShown();
    void aSwapUnderAFolderAllMayChangeRunsNothingOfTheirs();
    void reasons_data();
    void reasons();
    void whatHasTheResultsName_data();
    void whatHasTheResultsName();
    void aSparseSourceLargerThanTheWorkDiskIsNeverCopied();
    void aTextTooLargeForTheTagIsNamedAndTheRestSaved();
    void toolsThatCannotBeWrittenAreNamed();

private:
    std::unique_ptr<RunFixture> f;
};

void TestRunSafeguards::safeguards_data()
{
    QTest::addColumn<int>("index");
    // One row per table entry, named after the case and carrying only its index into cases().
    for (int k = 0; k < cases().size(); ++k)
        QTest::newRow(cases()[k].name) << k;
}

void TestRunSafeguards::safeguards()
{
    QFETCH(int, index);
    const Case& c = cases()[index];
    c.arrange(*f);
    // A failed QVERIFY inside arrange returned only from the lambda, so the test stops here
    // instead of running a half-built case.
    if (QTest::currentTestFailed())
        return;
    f->run();
    // Checked before calling last(), so an empty box list fails this comparison instead of reading
    // past the end.
    QCOMPARE(f->ui.boxes.size() >= 1, true);
    c.check(*f, f->ui.boxes.last().text);
}

void TestRunSafeguards::workFolderThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << false << OsError(EROFS).words(FileCall::Write);
    QTest::newRow("full") << true << OsError(ENOSPC).words(FileCall::Write);
}

void TestRunSafeguards::workFolderThatCannotBeWritten()
{
    QFETCH(bool, full);
    QFETCH(QString, why);
    f->host.list << f->ogg("in/a.ogg", 0.5);
    // A 16 KiB tmpfs covers the work folder. In one row it is read-only; in the other it is
    // writable but filled. Both must stop the run with the OS error's words and clear the busy
    // sign.
    Mount work(f->work, "tmpfs", "tmpfs", full ? 0 : MS_RDONLY, "size=16k,mode=0700");
    if (!work.mounted)
        QSKIP("this machine cannot mount a small file system");
    if (full)
        fillUp(f->work + "/filler");
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    QVERIFY2(message.startsWith("Velloran cannot write in its work folder \"" + f->work +
                                "\": " + why + "."),
             qPrintable(message));
    QVERIFY(!f->host.signs.ConvertBusy());
}

void TestRunSafeguards::aWaveTooLargeForTheWorkDiskRunsNoTools()
{
    // Room for the tools and the staged source, not for the decoded wave; the
    // next item has room again.
    f->host.list << f->ogg("in/long.ogg", 20.0) << f->ogg("in/short.ogg", 0.5);
    // 20 s × 44,100 × 2 channels × 2 bytes = 3,528,000 bytes of wave. Adding a quarter for the MP3
    // (882,000) gives 4,410,000 bytes, the 4.4 MB the message states, which the 1 MB disk cannot
    // hold.
    Mount work(f->work, "tmpfs", "tmpfs", 0, "size=1m,mode=0700");
    if (!work.mounted)
        QSKIP("this machine cannot mount a small file system");
    WatchedShell shell(f->shell);
    f->run(&shell);
    // A single launch means the long item started no tools and only the short item ran them.
    QCOMPARE(shell.launches, 1);
    const QString message = f->ui.boxTexts().value(0);
    // 20 s of 16-bit stereo at 44.1 kHz, and a quarter of that for the MP3.
    const QRegularExpression reason(
        QRegularExpression::escape(f->tree.path("in/long.ogg")) +
        ": the work folder's disk is full: converting it needs 4\\.4 MB there, and "
        "[0-9]+\\.[0-9] kB are free$");
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(lasts(out(*f, "short.mp3"), 0.5));
}

// The work disk fills up while the tags are written: the item fails, and the
// earlier file at its destination stays as it was.
void TestRunSafeguards::aTagWriteOnAFullWorkDiskFailsTheItem()
{
    if (::geteuid() != 0)
        QSKIP("only root can mount a small work disk here");
    const QString source = f->ogg("in/song.ogg", 1.0);
    // A 2 MiB picture (2 << 20 = 2,097,152 bytes) gives the tag write a large amount of data to
    // put on the 16 MB work disk.
    QVERIFY(AudioFixtures::replaceComments(
        source,
        {"TITLE=Song", "METADATA_BLOCK_PICTURE=" +
                           AudioFixtures::pictureBlock(QByteArray(2 << 20, 'p'), "front")}));
    f->host.list << source;
    f->tree.file("out/song.mp3", "an earlier song");
    Mount work(f->work, "tmpfs", "tmpfs", 0, "size=16m,mode=0700");
    QVERIFY2(work.mounted, "root mounts a tmpfs");
    WatchedShell shell(f->shell);
    // Fills the work disk the moment the one script ends, so only the tag step after the
    // conversion meets a full disk.
    shell.onEnd = [&] { fillUp(f->work + "/filler"); };
    f->run(&shell);
    QCOMPARE(shell.launches, 1);
    const QString message = f->ui.boxTexts().value(0);
    QVERIFY2(message.contains(source + ": the tags could not be written: ") &&
                 message.contains(OsError(ENOSPC).words(FileCall::Write)),
             qPrintable(message));
    // The earlier file at the destination must be left byte for byte as it was.
    QCOMPARE(f->tree.read("out/song.mp3"), QByteArray("an earlier song"));
}

// What a run that was cut short left in the work folder goes when the next
// run starts; nothing else there.
void TestRunSafeguards::whatEarlierRunsLeftGoes()
{
    // Files bearing the run's work names, as if an earlier run had been cut short. All of them
    // must be gone after this run.
    for (const char* name : {"audio.mp3", "audio.nfo", "audio.ogg", "audio.wav", "lame.exe",
                             "oggdec.exe", "ogg2mp3.bat", "velloran-run/audio.wav"})
        f->tree.file(QStringLiteral("temp/velloran/") + name, "left");
    ::chmod(QFile::encodeName(f->work + "/velloran-run").constData(), 0700);
    // No record says we made a file of the temporary files' look: it stays.
    QStringList stays = {".velloran-notes", "notes.txt", ".velloran-a1B2c3"};
    for (const QString& name : std::as_const(stays))
        f->tree.file("temp/velloran/" + name, "the user's");
    // Only root can hand a file to user 65534, so this part runs only as root.
    if (::geteuid() == 0) {
        // Another user's partial copy is theirs to remove.
        const QString theirs = f->tree.file("temp/velloran/.velloran-g7H8i9", "theirs");
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        stays << ".velloran-g7H8i9";
    }
    f->host.list << f->ogg("in/a.ogg", 0.5);
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    stays << "audio.mp3"; // this run's result, as after every run
    stays.sort();
    // stays is sorted before it is compared, so the work folder must hold exactly the user's files
    // plus this run's audio.mp3.
    QCOMPARE(RunFixture::entries(f->work), stays);
    QVERIFY(!QFileInfo::exists(f->work + "/velloran-run"));
    QCOMPARE(f->tree.read("temp/velloran/notes.txt"), QByteArray("the user's"));
}

void TestRunSafeguards::aStagedCopyTooLargeForTheWorkDisk()
{
    // A long comment stands in for a large file.
    const QString source = f->ogg("in/large.ogg", 0.5);
    // 2,097,152 bytes of comment make the staged copy larger than the 1 MB work disk, even though
    // the audio lasts only 0.5 s.
    QVERIFY(AudioFixtures::replaceComments(source, {"COMMENT=" + QByteArray(2 << 20, 'c')}));
    f->host.list << source;
    Mount work(f->work, "tmpfs", "tmpfs", 0, "size=1m,mode=0700");
    if (!work.mounted)
        QSKIP("this machine cannot mount a small file system");
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    QVERIFY2(message.contains(source + ": the work folder's disk is full"), qPrintable(message));
}

void TestRunSafeguards::destinationOnReadOnlyDrive()
{
    f->host.list << f->ogg("in/a.ogg", 0.5);
    const QString folder = f->tree.folder("out");
    // out is bind-mounted onto itself and then the bind is remounted read-only. Linux ignores
    // MS_RDONLY on the first bind, so the remount is what makes it read-only.
    Mount readOnly(folder, nullptr, folder.toUtf8().constData(), MS_BIND, nullptr);
    if (!readOnly.mounted || ::mount(nullptr, readOnly.folder.constData(), nullptr,
                                     MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        QSKIP("this machine cannot mount a read-only folder");
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    // Read-only is not a matter of permission: root could not write there either.
    QVERIFY2(message.contains(f->tree.path("in/a.ogg") + ": the result could not be saved: " +
                              OsError(EROFS).words(FileCall::Write)),
             qPrintable(message));
}

void TestRunSafeguards::theLockIsFreeWhileDoneIsShown()
{
    f->host.list << f->ogg("in/a.ogg", 0.5);
    bool freeWhileShown = false;
    f->ui.onBox = [&](const ScriptedUserInterface::Box&) {
        RunLock other(f->work);
        // Tried with no wait while the box is up. Held means this second lock got the lock, so the
        // run had released it before showing "Done.".
        freeWhileShown = other.acquire(0) == RunLock::State::Held;
    };
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(freeWhileShown);
}

// Another user renames the cache folder away in the middle of the run and puts
// one of theirs with their own script in its place.
void TestRunSafeguards::aSwapUnderAFolderAllMayChangeRunsNothingOfTheirs()
{
    if (::geteuid() != 0)
        QSKIP("only root can act as another user here");
    constexpr uid_t kOther = 65534;
    TempTree& tree = f->tree;
    ::chmod(QFile::encodeName(tree.root()).constData(), 0755);
    const QString open = tree.folder("open");
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // With TEMP removed and XDG_CACHE_HOME inside the open folder, the run's folder is placed
    // where the other user can act on it.
    f->env.variables.remove("TEMP");
    f->env.variables.insert("XDG_CACHE_HOME", open + "/cache");
    const QByteArray marker = QFile::encodeName(open + "/ran-as-victim");
    f->host.list << f->ogg("in/a.ogg", 0.5);
    bool swapped = false;
    f->env.events.setObserver([&] {
        // Acts on the first event only: std::exchange returns false just once.
        if (std::exchange(swapped, true))
            return;
        const QByteArray cache = QFile::encodeName(open + "/cache");
        const QByteArray moved = QFile::encodeName(open + "/cache-moved");
        const QByteArray theirs = QFile::encodeName(open + "/cache/velloran");
        const QByteArray theirScript = QFile::encodeName(open + "/cache/velloran/ogg2mp3.bat");
        const QByteArray script = "touch " + marker + "\r\n";
        // The child sets its group before its user, because after giving up root it could no
        // longer change its group. It then moves cache aside, makes its own cache/velloran, and
        // writes a script that would create the marker if run.
        const pid_t other = ::fork();
        if (other == 0) {
            const bool done = ::setresgid(kOther, kOther, kOther) == 0 &&
                              ::setresuid(kOther, kOther, kOther) == 0 &&
                              ::rename(cache.constData(), moved.constData()) == 0 &&
                              ::mkdir(cache.constData(), 0755) == 0 &&
                              ::mkdir(theirs.constData(), 0700) == 0;
            // O_EXCL fails if the script already exists. The child exits 0 only if every step
            // succeeded and the write put bytes into the file.
            const int fd = ::open(theirScript.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            ::_exit(done && fd >= 0 && ::write(fd, script.constData(), script.size()) > 0 ? 0 : 1);
        }
        int status = -1;
        ::waitpid(other, &status, 0);
        // Status 0 shows the child exited normally with code 0, so the swap is in place before the
        // run goes on.
        QCOMPARE(status, 0);
    });
    f->run();
    QVERIFY(swapped);
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(f->tree.path("out/a.mp3")));
    // The marker is absent, so the other user's script was never run.
    QVERIFY(!QFile::exists(QFile::decodeName(marker)));
    // Nothing of ours went into the folder they could reach.
    QCOMPARE(RunFixture::entries(open + "/cache/velloran"), QStringList{"ogg2mp3.bat"});
    QCOMPARE(RunFixture::entries(open + "/cache-moved/velloran"), QStringList());
}

void TestRunSafeguards::reasons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("nearlyFull");
    QTest::addColumn<QString>("reason");
    struct Kind
    {
        const char* name;
        const char* kind;
        const char* reason;
    };
    // Each entry gives the row name, the kind that tells reasons() how to build the file, and the
    // exact reason the message must contain.
    const Kind kinds[] = {
        {"empty", "empty", "it is empty (0 bytes)"},
        {"Opus", "OpusHead", "it is Ogg Opus, not Ogg Vorbis"},
        {"FLAC",
         "\x7f"
         "FLAC",
         "it is FLAC in Ogg, not Ogg Vorbis"},
        {"Speex", "Speex   ", "it is Ogg Speex, not Ogg Vorbis"},
        {"headers only", "no audio", "it holds no audio"},
        {"six channels", "6 channels", "it has 6 channels; MP3 holds at most 2"},
        {"text", "text", "it is not an Ogg file"},
    };
    // What is wrong with the file comes first, also when the work disk has
    // little room left.
    for (const bool nearlyFull : {false, true}) {
        for (const Kind& k : kinds) {
            // 7 kinds × 2 disk states give 14 rows, each kind both with and without a 1 MiB work
            // disk.
            QTest::addRow("%s%s", k.name, nearlyFull ? ", under 1 MiB free" : "")
                << QString::fromLatin1(k.kind) << nearlyFull << QString::fromLatin1(k.reason);
        }
    }
}

// Files that are not Ogg Vorbis audio each get a reason a user can act on.
void TestRunSafeguards::reasons()
{
    QFETCH(QString, kind);
    QFETCH(bool, nearlyFull);
    QFETCH(QString, reason);
    const QString path = f->tree.path("in/x.ogg");
    QDir().mkpath(f->tree.path("in"));
    // empty and text write the file directly, and 6 channels encodes a six-channel file. no audio
    // cuts a good file down to its first two pages. Every other kind writes its bytes at the start
    // of the first packet.
    if (kind == "empty") {
        f->tree.file("in/x.ogg", "");
    } else if (kind == "text") {
        f->tree.file("in/x.ogg", "a note, not music\n");
    } else if (kind == "6 channels") {
        QVERIFY(AudioFixtures::writeOgg(path, 0.5, 440, 6));
    } else {
        f->ogg("in/x.ogg", 0.5);
        if (kind == "no audio")
            QVERIFY(AudioFixtures::keepPages(path, 2));
        else
            QVERIFY(AudioFixtures::replaceFirstPacketStart(path, kind.toLatin1()));
    }
    f->host.list << path;
    // wanted is nearlyFull, so the 1 MiB tmpfs is mounted only for the nearly-full rows. The
    // expected message is identical in both.
    Mount work(f->work, "tmpfs", "tmpfs", 0, "size=1m,mode=0700", nearlyFull);
    if (nearlyFull && !work.mounted)
        QSKIP("this machine cannot mount a small file system");
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    QCOMPARE(message, "Done.\n\n1 of 1 files could not be converted:\n" + path + ": " + reason);
}

void TestRunSafeguards::whatHasTheResultsName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "something other than a file (a folder, a pipe or a device) "
                                 "has its name";
    QTest::newRow("a pipe") << "pipe"
                            << "something other than a file (a folder, a pipe or a device) "
                               "has its name";
    QTest::newRow("a link into a missing folder") << "link"
                                                  << "its name is a link to \"%1\", whose "
                                                     "folder does not exist";
}

// Something at the result's name that no file can replace gets its own
// reason, never a guess at the disk.
void TestRunSafeguards::whatHasTheResultsName()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString source = f->ogg("in/a.ogg", 0.5);
    f->host.list << source;
    const QString target = f->tree.folder("out") + "/a.mp3";
    const QString nowhere = f->tree.path("gone/a.mp3");
    // The result's name is taken by a folder, by a pipe, or by a link to gone/a.mp3, whose folder
    // gone/ is never made.
    if (kind == "folder")
        QDir().mkpath(target);
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(nowhere, target));
    f->run();
    // reason.arg fills %1 with the link's target. The folder and pipe reasons have no %1, so their
    // text stays as written.
    QCOMPARE(f->ui.boxTexts().value(0),
             "Done.\n\n1 of 1 files could not be converted:\n" + source +
                 ": the result could not be saved: " + reason.arg(nowhere));
}

// A file of 2 TB that takes no room on its own drive: its length alone
// refuses it, before a byte is copied, and the reason names the room.
void TestRunSafeguards::aSparseSourceLargerThanTheWorkDiskIsNeverCopied()
{
    const QString source = f->ogg("in/huge.ogg", 0.5);
    // 2 << 40 = 2,199,023,255,552 bytes, and truncate makes the file that long without writing
    // data. The expected need of 4.4 TB is twice that length, about 4.398 TB.
    constexpr qint64 kLength = qint64(2) << 40;
    if (::truncate(QFile::encodeName(source).constData(), kLength) != 0)
        QSKIP("this drive cannot hold a sparse file of 2 TB");
    // small.ogg follows the huge file to show that the run carries on after refusing it.
    f->host.list << source << f->ogg("in/small.ogg", 0.5);
    // Copying it would fill the work disk, and fail with no word of the room.
    f->run();
    const QRegularExpression reason(
        "\\n" + QRegularExpression::escape(source) +
        ": the work folder's disk is full: staging it needs 4\\.4 TB there, and "
        "[0-9.]+ [kMGT]?B are free$");
    const QString message = f->ui.boxTexts().value(0);
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(lasts(out(*f, "small.mp3"), 0.5));
}

// A value past the largest text carried is passed over unread, named with its
// size; the file's other tags and its audio are saved.
void TestRunSafeguards::aTextTooLargeForTheTagIsNamedAndTheRestSaved()
{
    const QString source = f->ogg("in/song.ogg", 0.5);
    QVERIFY(AudioFixtures::replaceComments(
        source, {"TITLE=Song", "LYRICS=" + QByteArray(17'000'000, 'l'), "ARTIST=Band"}));
    f->host.list << source;
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    // The skipped value is quoted by its first 39 characters followed by an ellipsis.
    QVERIFY2(message.endsWith("\n" + source + ": LYRICS=" + QString(39, u'l') +
                              "… (a value of 17.0 MB: larger than the 16.0 MB carried for a "
                              "text)"),
             qPrintable(message));
    QVERIFY(lasts(out(*f, "song.mp3"), 0.5));
    // "Band" in the MP3's bytes shows that the ARTIST tag after the skipped value was still
    // written.
    QVERIFY(f->tree.read("out/song.mp3").contains("Band"));
}

// The work disk has room for the lock and a probe, not for the encoder: each
// item says that the tools could not be written, and why, not that the file
// could not be converted.
void TestRunSafeguards::toolsThatCannotBeWrittenAreNamed()
{
    const QString source = f->ogg("in/a.ogg", 0.5);
    f->host.list << source;
    // 64 KiB of work disk. The item must be blamed on writing the tools, with "Disk full" as the
    // reason, rather than on converting the file.
    Mount work(f->work, "tmpfs", "tmpfs", 0, "size=64k,mode=0700");
    if (!work.mounted)
        QSKIP("this machine cannot mount a small file system");
    f->run();
    const QString message = f->ui.boxTexts().last();
    QVERIFY2(message == "Done.\n\n1 of 1 files could not be converted:\n" + source +
                            ": the conversion tools could not be written to the work folder: "
                            "Disk full",
             qPrintable(message));
}

QTEST_GUILESS_MAIN(TestRunSafeguards)
#include "tst_run_safeguards.moc"
