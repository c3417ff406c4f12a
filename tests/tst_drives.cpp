#include "logic/fsutil/FileOps.h"
#include "platform/OsError.h"
#include "platform/TemporaryFile.h"
#include "support/AudioFixtures.h"
#include "support/FuseDrive.h"
#include "support/RunFixture.h"
#include "support/TempTree.h"

#include <fcntl.h>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velloran;

namespace {
// What a copy gave, as a number a child process can exit with: kCopied, or
// the kind of its failure.
constexpr int kCopied = 100;
int outcomeOf(const velloran::Expected<void>& copied)
{
    return copied ? kCopied : int(copied.error().kind);
}
} // namespace

// Results saved to the drives users convert for: a USB stick or an old
// player, exFAT or FAT32, mounted through FUSE as a desktop mounts them.
class TestDrives final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caseClashKeepsBothResults_data();
    void caseClashKeepsBothResults();
    void fat32SavesWithoutPermissions();
    void namesTheDriveRefusesAreNamed_data();
    void namesTheDriveRefusesAreNamed();
    void readOnlyDriveSaysSo_data();
    void readOnlyDriveSaysSo();
    void crashLeftoversGoAtTheNextSave();
    void aDrivePulledOutIsNamed_data();
    void aDrivePulledOutIsNamed();
    void exFatMountedByRootTakesAUsersSave();
    void aStickUnmountedMidRunTakesNothing_data();
    void aStickUnmountedMidRunTakesNothing();

private:
    static void kinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("exFAT") << int(FuseDrive::Kind::ExFat);
        QTest::newRow("FAT32") << int(FuseDrive::Kind::Fat32);
    }
};

#define MOUNT_OR_SKIP(drive)                                                                       \
    if (!(drive).isMounted())                                                                      \
    QSKIP(qPrintable(QStringLiteral("no FUSE drive: ") + (drive).skipReason()))

void TestDrives::caseClashKeepsBothResults_data()
{
    kinds();
}

void TestDrives::caseClashKeepsBothResults()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    f.host.list << f.ogg("A/song.ogg", 0.5) << f.ogg("B/song.ogg", 1.0) << f.ogg("C/Song.ogg", 1.5);
    f.options.setFolder(drive.root() + '/');
    f.run();
    const QStringList saved = RunFixture::entries(drive.root());
    QCOMPARE(saved.size(), 3);
    QList<double> lengths;
    for (const QString& name : saved)
        lengths << AudioFixtures::mp3Duration(drive.root() + '/' + name);
    std::sort(lengths.begin(), lengths.end());
    QVERIFY2(qAbs(lengths[0] - 0.5) < 0.1 && qAbs(lengths[1] - 1.0) < 0.1 &&
                 qAbs(lengths[2] - 1.5) < 0.1,
             qPrintable(saved.join(", ")));
    const QString message = f.ui.boxes.first().text;
    QVERIFY2(message.contains("Saved under a new name"), qPrintable(message));
}

void TestDrives::fat32SavesWithoutPermissions()
{
    FuseDrive drive(FuseDrive::Kind::Fat32);
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    f.host.list << f.ogg("in/a.ogg");
    f.options.setFolder(drive.root() + '/');
    f.run();
    QCOMPARE(f.ui.boxTexts(), QStringList{"Done."});
    QVERIFY(qAbs(AudioFixtures::mp3Duration(drive.root() + "/a.mp3") - 1.0) < 0.1);
}

void TestDrives::namesTheDriveRefusesAreNamed_data()
{
    kinds();
}

void TestDrives::namesTheDriveRefusesAreNamed()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    const QString colon = f.ogg("in/a:b.ogg");
    const QString question = f.ogg("in/what?.ogg");
    f.host.list << colon << question;
    f.options.setFolder(drive.root() + '/');
    f.run();
    const QString message = f.ui.boxes.first().text;
    for (const QString& source : {colon, question})
        QVERIFY2(message.contains(source + ": the result could not be saved: the drive does not "
                                           "allow the characters"),
                 qPrintable(message));
    QVERIFY(RunFixture::entries(drive.root()).isEmpty());
}

void TestDrives::readOnlyDriveSaysSo_data()
{
    kinds();
}

void TestDrives::readOnlyDriveSaysSo()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind), true};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    f.host.list << f.ogg("in/a.ogg");
    f.options.setFolder(drive.root() + '/');
    f.run();
    const QString message = f.ui.boxes.first().text;
    QVERIFY2(message.contains("read-only"), qPrintable(message));
    QVERIFY2(!message.contains("is the disk full"), qPrintable(message));
}

void TestDrives::aDrivePulledOutIsNamed_data()
{
    kinds();
}

// The stick is pulled out in the middle of the run.
void TestDrives::aDrivePulledOutIsNamed()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    const QString source = f.ogg("in/a.ogg");
    f.host.list << source;
    f.options.setFolder(drive.root() + '/');
    bool pulled = false;
    f.env.events.setObserver([&] {
        if (!pulled)
            pulled = drive.pull();
    });
    f.run();
    QVERIFY(pulled);
    const QString message = f.ui.boxes.first().text;
    QVERIFY2(message.contains(source + ": the result could not be saved: its drive ") &&
                 message.contains("(was it removed?)"),
             qPrintable(message));
}

// These drives have no unnamed files: a save killed in the middle leaves its
// hidden file, which the next run removes by the record it was written in.
void TestDrives::crashLeftoversGoAtTheNextSave()
{
    FuseDrive drive{FuseDrive::Kind::ExFat};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    const pid_t child = ::fork();
    if (child == 0) {
        SaveRecord record(::open(QFile::encodeName(f.work).constData(), O_RDONLY | O_DIRECTORY));
        TemporaryFile file(drive.root(), &record);
        if (!file.file().write(QByteArray(1 << 20, 'p')))
            ::_exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(RunFixture::entries(drive.root()).size(), 1);
    f.host.list << f.ogg("in/a.ogg");
    f.options.setFolder(drive.root() + '/');
    f.run();
    QCOMPARE(f.ui.boxTexts(), QStringList{"Done."});
    QCOMPARE(RunFixture::entries(drive.root()), QStringList{"a.mp3"});
}

// Mounted by root, every file shows mode 0777 and belongs to root: an ordinary
// user may write them all but not set their mode, and must still save.
void TestDrives::exFatMountedByRootTakesAUsersSave()
{
    FuseDrive drive{FuseDrive::Kind::ExFat};
    MOUNT_OR_SKIP(drive);
    TempTree sources;
    const QString source = sources.file("a.mp3", "a result");
    for (const QString& path : {sources.root(), source, QFileInfo(drive.root()).path()})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);
    const QString target = drive.root() + QStringLiteral("/a.mp3");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(outcomeOf(FsoCopyFile(source, target)));
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), kCopied);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("a result"));
}

void TestDrives::aStickUnmountedMidRunTakesNothing_data()
{
    kinds();
}

// The stick is unmounted once the first result is on it: the folder it was
// mounted on is an empty folder of the system disk again, and the results
// after the first must not go there, hidden as soon as the stick is back.
void TestDrives::aStickUnmountedMidRunTakesNothing()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    QStringList sources;
    for (const char* name : {"in/a.ogg", "in/b.ogg", "in/c.ogg", "in/d.ogg"})
        sources << f.ogg(name, 0.5);
    for (const QString& source : std::as_const(sources))
        f.host.list << source;
    f.options.setFolder(drive.root() + '/');
    bool unmounted = false;
    f.env.events.setObserver([&] {
        if (!unmounted && QFile::exists(drive.root() + "/a.mp3"))
            unmounted = ::umount2(QFile::encodeName(drive.root()).constData(), MNT_DETACH) == 0;
    });
    f.run();
    QVERIFY(unmounted);
    QCOMPARE(RunFixture::entries(drive.root()), QStringList());
    const QString message = f.ui.boxes.first().text;
    for (const QString& source : sources.sliced(1))
        QVERIFY2(message.contains(source + ": the result could not be saved: " +
                                  OsError(ENOTCONN).words(FileCall::Write)),
                 qPrintable(message));
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
