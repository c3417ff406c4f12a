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
// player, exFAT or FAT32, or a disk Windows uses, NTFS, mounted through FUSE
// as a desktop mounts them.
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
    void anOutputFolderOnAPulledDriveIsNamedSo_data();
    void anOutputFolderOnAPulledDriveIsNamedSo();
    void aStickUnmountedMidRunTakesNothing_data();
    void aStickUnmountedMidRunTakesNothing();

private:
    static void kinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("exFAT") << int(FuseDrive::Kind::ExFat);
        QTest::newRow("FAT32") << int(FuseDrive::Kind::Fat32);
        QTest::newRow("NTFS") << int(FuseDrive::Kind::Ntfs);
    }
};

#define MOUNT_OR_SKIP(drive)                                                                       \
    if (!(drive).isMounted())                                                                      \
    QSKIP(qPrintable(QStringLiteral("no FUSE drive: ") + (drive).skipReason()))

void TestDrives::caseClashKeepsBothResults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("sources"); // the k-th lasts k/2 seconds
    const QList<QPair<const char*, FuseDrive::Kind>> drives{{"exFAT", FuseDrive::Kind::ExFat},
                                                            {"FAT32", FuseDrive::Kind::Fat32},
                                                            {"NTFS", FuseDrive::Kind::Ntfs}};
    for (const auto& [name, kind] : drives) {
        QTest::addRow("%s", name) << int(kind)
                                  << QStringList{"A/song.ogg", "B/song.ogg", "C/Song.ogg"};
        // NTFS blind to case lists "Song.mp3" as "song.mp3".
        QTest::addRow("%s, capitals first", name)
            << int(kind) << QStringList{"A/Song.ogg", "B/song.ogg"};
    }
}

void TestDrives::caseClashKeepsBothResults()
{
    QFETCH(int, kind);
    QFETCH(QStringList, sources);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    QList<double> expected;
    for (const QString& source : sources) {
        expected << 0.5 * (expected.size() + 1);
        f.host.list << f.ogg(source, expected.last());
    }
    f.options.setFolder(drive.root() + '/');
    f.run();
    const QStringList saved = RunFixture::entries(drive.root());
    QCOMPARE(saved.size(), sources.size());
    QList<double> lengths;
    for (const QString& name : saved)
        lengths << AudioFixtures::mp3Duration(drive.root() + '/' + name);
    std::sort(lengths.begin(), lengths.end());
    for (qsizetype i = 0; i < lengths.size(); ++i)
        QVERIFY2(qAbs(lengths[i] - expected[i]) < 0.1, qPrintable(saved.join(", ")));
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
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("full"); // the drive has no room left
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("reasons"); // why each result could not be saved

    using K = FuseDrive::Kind;
    const QString refused = QStringLiteral("the drive does not allow the name ");
    const QStringList characters{refused + "\"a:b.mp3\" because of \":\"",
                                 refused + "\"what?.mp3\" because of \"?\""};
    const QStringList odd{"in/a:b.ogg", "in/what?.ogg"};
    QTest::newRow("exFAT") << int(K::ExFat) << false << odd << characters;
    QTest::newRow("FAT32") << int(K::Fat32) << false << odd << characters;
    QTest::newRow("NTFS") << int(K::Ntfs) << false << odd << characters;
    QTest::newRow("NTFS, device names")
        << int(K::Ntfs) << false << QStringList{"in/con.ogg", "in/AUX.ogg"}
        << QStringList{refused + "\"con.mp3\": CON is the name of a device on Windows",
                       refused + "\"AUX.mp3\": AUX is the name of a device on Windows"};
    // FAT through FUSE says EPERM for a name it cannot store and for a full
    // drive: the system's words, never a guess at permissions.
    QTest::newRow("FAT32, a letter it cannot store")
        << int(K::Fat32) << false << QStringList{QStringLiteral(u"in/\u00e9t\u00e9.ogg")}
        << QStringList{"Operation not permitted"};
    QTest::newRow("FAT32, full") << int(K::Fat32) << true << QStringList{"in/a.ogg"}
                                 << QStringList{"Operation not permitted"};
}

void TestDrives::namesTheDriveRefusesAreNamed()
{
    QFETCH(int, kind);
    QFETCH(bool, full);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, reasons);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    if (full) {
        QFile ballast(drive.root() + QStringLiteral("/ballast"));
        QVERIFY(ballast.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'b');
        while (ballast.write(block) == block.size()) {
        }
    }
    RunFixture f;
    QStringList listed;
    for (const QString& source : sources)
        f.host.list << listed.emplace_back(f.ogg(source));
    f.options.setFolder(drive.root() + '/');
    f.run();
    const QString message = f.ui.boxes.first().text;
    const QStringList lines = message.split('\n');
    for (qsizetype i = 0; i < sources.size(); ++i)
        QVERIFY2(lines.contains(listed[i] + ": the result could not be saved: " + reasons[i]),
                 qPrintable(message));
    QCOMPARE(RunFixture::entries(drive.root()), full ? QStringList{"ballast"} : QStringList{});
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
    // The save itself tells a pulled drive from a missing folder, whatever the
    // run checks before it. The kernel may still answer for the root from
    // its cache; a folder never looked up is asked of the drive.
    const Expected<void> saved = velloran::copyFile(source, drive.root() + "/sub/b.mp3");
    QVERIFY(!saved);
    QCOMPARE(int(saved.error().kind), int(FailureKind::DriveGone));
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

void TestDrives::anOutputFolderOnAPulledDriveIsNamedSo_data()
{
    kinds();
}

// The output folder's drive fails before the run: the folder is not missing,
// its drive is, and the message names the drive's error.
void TestDrives::anOutputFolderOnAPulledDriveIsNamedSo()
{
    QFETCH(int, kind);
    FuseDrive drive{FuseDrive::Kind(kind)};
    MOUNT_OR_SKIP(drive);
    RunFixture f;
    const QString folder = drive.root() + "/music";
    QVERIFY(QDir().mkdir(folder));
    f.host.list << f.ogg("in/a.ogg", 0.5);
    f.options.setFolder(folder + '/');
    QVERIFY(drive.pull());
    f.run();
    // The stick's driver may answer from its cache once more: then the save is
    // what fails, naming the drive.
    const QString message = f.ui.boxTexts().value(0);
    QVERIFY2(!message.contains("does not exist") &&
                 (message.startsWith("The folder \"" + folder + "/\" cannot be used: ") ||
                  message.contains(": the result could not be saved: its drive ")),
             qPrintable(message));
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
