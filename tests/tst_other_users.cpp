// What another local user can plant where a run works and saves, and what a
// run must never remove: the program acts on what it checked and made, never
// on a name someone else can change.
#include "logic/engine/ConversionRun.h"
#include "platform/RunLock.h"
#include "platform/TemporaryFile.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <fcntl.h>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

namespace {
constexpr uid_t kOther = 65534;

// Runs `act` in a child process as the other user; whether it succeeded.
template <typename Act> bool asOtherUser(Act act)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setresgid(kOther, kOther, kOther) == 0 &&
                        ::setresuid(kOther, kOther, kOther) == 0 && act();
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool plantLink(const QString& target, const QString& at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}
} // namespace

class TestOtherUsers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f = std::make_unique<RunFixture>(); }
    void cleanup() { f.reset(); }

    void aLinkAtTheResultsName_data();
    void aLinkAtTheResultsName();
    void aWorkFolderLinkSwappedDuringThePause_data();
    void aWorkFolderLinkSwappedDuringThePause();
    void nothingIsRemovedForItsName();
    void aCrashedSavesLeftoverGoesAtTheNextRun();
    void noSecondRunWhateverIsDeleted();

private:
    std::unique_ptr<RunFixture> f;
};

void TestOtherUsers::aLinkAtTheResultsName_data()
{
    QTest::addColumn<QString>("folderMode"); // the folder the result goes to
    QTest::addColumn<bool>("theirs");        // the link belongs to another user
    QTest::addColumn<bool>("besideSource");
    QTest::addColumn<QString>("reason"); // empty: followed, like cp
    const QString foreign = "a link of another user's stands at its name";
    const QString shared = "a link stands at its name in a folder other users may change";
    QTest::newRow("another's, sticky folder") << "1777" << true << false << foreign;
    QTest::newRow("another's, group-writable folder") << "0775" << true << false << foreign;
    QTest::newRow("another's, beside the source") << "1777" << true << true << foreign;
    QTest::newRow("one's own, in a folder all may write") << "1777" << false << false << shared;
    QTest::newRow("one's own, in one's own folder") << "0755" << false << false << QString();
}

// Another user plants a link at the result's name, aimed at a file of the
// person converting: it is never followed, and that file stays as it was.
void TestOtherUsers::aLinkAtTheResultsName()
{
    QFETCH(QString, folderMode);
    QFETCH(bool, theirs);
    QFETCH(bool, besideSource);
    QFETCH(QString, reason);
    if (theirs && ::geteuid() != 0)
        QSKIP("only root can act as another user here");
    setMode(f->tree.root(), 0755);
    const QString folder = f->tree.folder("shared");
    setMode(folder, mode_t(folderMode.toUInt(nullptr, 8)));
    if (folderMode == "0775" && ::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, kOther), 0);
    const QString thesis = f->tree.file("home/thesis.odt", "the thesis");
    const QString source = f->ogg(besideSource ? "shared/track01.ogg" : "in/track01.ogg", 0.5);
    f->host.list << source;
    if (besideSource)
        f->chooseOnly(2);
    else
        f->options.setFolder(folder + '/');
    const QString at = folder + "/track01.mp3";
    QVERIFY(theirs ? asOtherUser([&] { return plantLink(thesis, at); }) : plantLink(thesis, at));

    f->run();
    const QString message = f->ui.boxTexts().value(0);
    if (reason.isEmpty()) {
        QCOMPARE(message, QStringLiteral("Done."));
        QVERIFY(QFileInfo(at).isSymLink());
        QVERIFY(qAbs(AudioFixtures::mp3Duration(thesis) - 0.5) < 0.15);
        return;
    }
    QCOMPARE(message, "Done.\n\n1 of 1 files could not be converted:\n" + source +
                          ": the result could not be saved: " + reason);
    QCOMPARE(f->tree.read("home/thesis.odt"), QByteArray("the thesis"));
    QCOMPARE(QFileInfo(at).symLinkTarget(), thesis);
}

void TestOtherUsers::aWorkFolderLinkSwappedDuringThePause_data()
{
    QTest::addColumn<QString>("variable");
    QTest::newRow("TEMP") << "TEMP";
    QTest::newRow("XDG_CACHE_HOME") << "XDG_CACHE_HOME";
}

// TEMP (or the cache folder) leads through a link another user owns in a
// sticky folder; in the middle of the run they aim it at a folder of theirs
// with their own script. Nothing of theirs runs, and nothing goes to them.
void TestOtherUsers::aWorkFolderLinkSwappedDuringThePause()
{
    QFETCH(QString, variable);
    if (::geteuid() != 0)
        QSKIP("only root can act as another user here");
    TempTree& tree = f->tree;
    setMode(tree.root(), 0755);
    const QString sticky = tree.folder("tmp-shared");
    setMode(sticky, 01777);
    const QString mine = tree.folder("mine");
    setMode(mine, 0700);
    tree.folder("mine/w");
    setMode(tree.path("mine/w"), 0700);
    const QString link = sticky + "/vlink";
    QVERIFY(asOtherUser([&] { return plantLink(mine, link); }));
    const QString theirs = sticky + "/theirs";
    const QString marker = sticky + "/ran-as-victim";
    QVERIFY(asOtherUser([&] {
        const QByteArray text = "touch " + QFile::encodeName(marker) + "\r\n";
        const QByteArray folder = QFile::encodeName(theirs);
        const QByteArray inner = folder + QByteArray("/w");
        const QByteArray own = inner + QByteArray("/velloran");
        const QByteArray script = own + QByteArray("/ogg2mp3.bat");
        if (::mkdir(folder.constData(), 0777) != 0 || ::mkdir(inner.constData(), 0777) != 0 ||
            ::mkdir(own.constData(), 0777) != 0)
            return false;
        const int fd = ::open(script.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
        return fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) > 0 &&
               ::close(fd) == 0 && ::chmod(folder.constData(), 0777) == 0;
    }));
    f->env.variables.remove("TEMP");
    f->env.variables.insert(variable, link + "/w");
    f->host.list << f->ogg("in/a.ogg", 0.5);
    bool swapped = false;
    f->env.events.setObserver([&] {
        if (std::exchange(swapped, true))
            return;
        QVERIFY(asOtherUser([&] {
            const QByteArray staged = QFile::encodeName(link + ".new");
            return ::symlink(QFile::encodeName(theirs).constData(), staged.constData()) == 0 &&
                   ::rename(staged.constData(), QFile::encodeName(link).constData()) == 0;
        }));
    });
    f->run();
    QVERIFY(swapped);
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(tree.path("out/a.mp3")));
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(RunFixture::entries(theirs + "/w/velloran"), QStringList{"ogg2mp3.bat"});
    QCOMPARE(RunFixture::entries(theirs + "/w"), QStringList());
    // Nor was the folder the link led to at the check used.
    QCOMPARE(RunFixture::entries(mine + "/w"), QStringList());
}

// Files that only look like ours, beside the result and in TEMP, survive a run.
void TestOtherUsers::nothingIsRemovedForItsName()
{
    TempTree& tree = f->tree;
    const QStringList besideResult = {".velloran-backup", ".velloran-ONLY01", ".velloran-Fcntl1",
                                      ".velloran-Other1"};
    for (const QString& name : besideResult)
        tree.file("out/" + name, "the user's " + name.toUtf8());
    setMode(tree.path("out/.velloran-ONLY01"), 0444);
    QFile held(tree.path("out/.velloran-Fcntl1"));
    QVERIFY(held.open(QIODevice::ReadWrite));
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    QCOMPARE(::fcntl(held.handle(), F_SETLK, &lock), 0);
    // TEMP is a folder of the user's own, with files under the work names.
    const QStringList inTemp = {"audio.ogg", "audio.wav",        "audio.mp3",
                                "audio.nfo", ".velloran-drafts", "lame.exe"};
    for (const QString& name : inTemp)
        tree.file("temp/" + name, "the user's " + name.toUtf8());
    f->host.list << f->ogg("in/a.ogg", 0.5) << f->ogg("in/b.ogg", 0.5);

    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    for (const QString& name : besideResult)
        QCOMPARE(tree.read("out/" + name), "the user's " + name.toUtf8());
    for (const QString& name : inTemp)
        QCOMPARE(tree.read("temp/" + name), "the user's " + name.toUtf8());
    QCOMPARE(RunFixture::entries(tree.path("out")).size(), besideResult.size() + 2);
}

// A save killed after its named temporary file was made leaves it behind; the
// next run removes it, by the record, and only it.
void TestOtherUsers::aCrashedSavesLeftoverGoesAtTheNextRun()
{
    const QString out = f->tree.folder("out");
    const pid_t child = ::fork();
    if (child == 0) {
        const int work = ::open(QFile::encodeName(f->work).constData(), O_RDONLY | O_DIRECTORY);
        SaveRecord record(work);
        // Named as on the drives that have no unnamed files.
        const int folder = ::open(QFile::encodeName(out).constData(), O_RDONLY | O_DIRECTORY);
        record.intend(folder, QFile::encodeName(out), ".velloran-Crash1");
        const int fd = ::openat(folder, ".velloran-Crash1", O_CREAT | O_EXCL | O_WRONLY, 0600);
        record.made(folder, ".velloran-Crash1", fd);
        [[maybe_unused]] const ssize_t written = ::write(fd, "part of a result", 16);
        ::raise(SIGKILL);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    f->tree.file("out/.velloran-Crash2", "looks the same, made by nobody we know");
    f->host.list << f->ogg("in/a.ogg", 0.5);
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QCOMPARE(RunFixture::entries(out), (QStringList{".velloran-Crash2", "a.mp3"}));
    // The record is forgotten with the file.
    QCOMPARE(RunFixture::entries(f->work), QStringList{"audio.mp3"});
}

// The lock is the work folder itself: whatever names are deleted in it, a
// second run cannot start while the first works.
void TestOtherUsers::noSecondRunWhateverIsDeleted()
{
    f->host.list << f->ogg("in/a.ogg", 0.5);
    // Another window of the program, with the same work folder.
    FakeWindowHost secondHost;
    secondHost.list << f->host.list.text(1);
    ScriptedUserInterface secondUi;
    ConversionRun second(secondHost, f->options, secondUi, f->shell, f->env);
    second.setPauseMilliseconds(0);
    bool tried = false;
    f->env.events.setObserver([&] {
        if (!QFile::exists(f->work + "/audio.nfo") || std::exchange(tried, true))
            return;
        for (const QString& name : RunFixture::entries(f->work))
            QFile::remove(f->work + '/' + name);
        second.convertList();
    });
    f->run();
    QVERIFY(tried);
    QCOMPARE(secondUi.boxTexts(),
             QStringList{"Another conversion is running. Please wait until it has finished."});
}

QTEST_GUILESS_MAIN(TestOtherUsers)
#include "tst_other_users.moc"
