/*
 * Tests the file helpers: existence checks, attribute numbers, file status, deletion, wildcard
 * listing and matching, and above all copyFile and FsoCopyFile, which write into a hidden
 * ".velloran-*" temporary file, flush it and only then give it the destination's name, reporting
 * failures as a FailureKind. The binary is linked with close, fsync, renameat and linkat wrapped
 * (the linker's __wrap_/__real_ pairs), so tests can see the order of flushing and naming and make
 * the close after a flush fail. Tests needing another user fork a child that becomes uid and gid
 * 65534 and return the copy's outcome as its exit status; these skip unless run as root.
 * ClosedFolder and SaveRecord cover the in-place save, where a work folder keeps the earlier file
 * and a record lets the next start restore it and remove leftovers.
 */
#include "logic/fsutil/FileOps.h"
#include "platform/FileStatus.h"
#include "platform/Listings.h"
#include "platform/RuntimeError.h"
#include "platform/TemporaryFile.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

namespace {
// What a copy gave, as a number a child process can exit with: kCopied, or
// the kind of its failure.
constexpr int kCopied = 100;
// Success maps to kCopied and failure to its kind's number; because the value may be a child's
// exit status, which keeps only eight bits, these values must stay below 256.
int outcomeOf(const velloran::Expected<void>& copied)
{
    return copied ? kCopied : int(copied.error().kind);
}
} // namespace

// The build links this test with the file calls below wrapped, so that it
// sees in which order the copy flushes and names its file, and can fail the
// close that follows a flush, as FUSE drives report a failed write.
extern "C" {
// The __real_ names are the unwrapped library calls the linker supplies; each wrapper below does
// its bookkeeping and then calls through.
int __real_close(int fd);
int __real_fsync(int fd);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
}

namespace {
// The sequence of flushes and namings, as "fsync" and "name <target>" entries in call order.
QStringList fileCalls;
// The error the next close after a flush fails with; 0 for none.
int closeAfterFlushFails = 0;
// Armed by a flush and consumed by the close that follows it.
int failingClose = 0;
} // namespace

extern "C" int __wrap_fsync(int fd)
{
    fileCalls << QStringLiteral("fsync");
    // The armed error moves to failingClose and closeAfterFlushFails is cleared, so only the first
    // close after the first flush fails; a test seeing it back at 0 knows a flush ran.
    failingClose = std::exchange(closeAfterFlushFails, 0);
    return __real_fsync(fd);
}

extern "C" int __wrap_close(int fd)
{
    // The real close runs first, so the descriptor is released even when failure is then reported.
    const int result = __real_close(fd);
    if (const int error = std::exchange(failingClose, 0)) {
        errno = error;
        return -1;
    }
    return result;
}

extern "C" int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    // Records the target name exactly as passed, which with folder descriptors is the name within
    // the folder.
    fileCalls << QStringLiteral("name ") + QFile::decodeName(to);
    return __real_renameat(fromFolder, from, toFolder, to);
}

extern "C" int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to,
                             int flags)
{
    fileCalls << QStringLiteral("name ") + QFile::decodeName(to);
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

namespace {
// The copy's result in a child process acting as "nobody"; -1 when it died.
template <typename Copy> int asNobody(Copy copy)
{
    // The copy runs in a forked child, so changing the user never affects the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, since after setuid the process could no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(int(copy()));
    }
    int status = 0;
    // A child killed by a signal has no exit status and yields -1.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QStringList temporaryFilesIn(const QString& folder)
{
    // A save's temporary files are hidden files starting with ".velloran-".
    return QDir(folder).entryList(QStringList(".velloran-*"), QDir::Files | QDir::Hidden);
}

void makeReadOnly(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0444);
}
} // namespace

class TestFileOps final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void existenceTests_data();
    void existenceTests();
    void attributes_data();
    void attributes();
    void attributesOfMissingPaths();
    void statusThroughALinkAndOfTheLink();
    void killFile();
    void copyFileChecked_data();
    void copyFileChecked();
    void copyOverReadOnlyLeavesItAlone();
    void copyOverAFileThisUserMayNotWrite();
    void failedCopyKeepsEarlierFileWhole();
    void savedFileMode_data();
    void savedFileMode();
    void contentIsOnDiskBeforeItTakesTheName();
    void aFailedCloseIsAFailedCopy();
    void whatHasTheDestinationsName_data();
    void whatHasTheDestinationsName();
    void inPlaceWhereTheFolderRefusesNewFiles_data();
    void inPlaceWhereTheFolderRefusesNewFiles();
    void inPlaceWriteStoppedPartway_data();
    void inPlaceWriteStoppedPartway();
    void inPlaceOnFullDrives_data();
    void inPlaceOnFullDrives();
    void onlyRecordedLeftoversGo();
    void writeBytesToFile();
    void writeBytesToFileErrors();
    void directoryListing();
    void subFolderListing();
    void wildcard_data();
    void wildcard();

private:
    // Data functions create their files here before the rows run; the tree lives as long as the
    // test object, so files persist across functions.
    TempTree tree;
};

void TestFileOps::existenceTests_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("path");
    tree.file("m/a.ogg");
    tree.folder("m/sub");
    QTest::newRow("file") << "m/a.ogg" << true << false << true;
    // As these rows show, FileExists also holds for a folder, and PathExists only for a file.
    QTest::newRow("folder") << "m/sub" << true << true << false;
    QTest::newRow("missing") << "m/b.ogg" << false << false << false;
    // Wildcards are not expanded: a pattern is only a name that does not exist.
    QTest::newRow("pattern") << "m/*.ogg" << false << false << false;
    // A path through a file is just absent, with no error.
    QTest::newRow("file used as folder") << "m/a.ogg/x" << false << false << false;
}

void TestFileOps::existenceTests()
{
    QFETCH(QString, relative);
    const QString full = tree.path(relative);
    QTEST(FileExists(full), "file");
    QTEST(FolderExists(full), "folder");
    QTEST(PathExists(full), "path");
    // An empty path is false for all three.
    QVERIFY(!FileExists(QString()) && !FolderExists(QString()) && !PathExists(QString()));
}

void TestFileOps::attributes_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("expected");
    tree.file("attr/plain.ogg");
    tree.file("attr/.hidden.ogg");
    makeReadOnly(tree.file("attr/.readonly.ogg"));
    makeReadOnly(tree.file("attr/locked.ogg"));
    tree.folder("attr/dir");
    tree.folder("attr/.hiddendir");
    // The links are made after their targets, so each resolves.
    QFile::link(tree.path("attr/plain.ogg"), tree.path("attr/filelink"));
    QFile::link(tree.path("attr/dir"), tree.path("attr/dirlink"));
    QTest::newRow("file") << "attr/plain.ogg" << 32;
    QTest::newRow("hidden file") << "attr/.hidden.ogg" << 34;
    QTest::newRow("hidden read-only file") << "attr/.readonly.ogg" << 35;
    QTest::newRow("read-only file") << "attr/locked.ogg" << 33;
    QTest::newRow("folder") << "attr/dir" << 16;
    QTest::newRow("folder with separator") << "attr/dir/" << 16;
    QTest::newRow("hidden folder") << "attr/.hiddendir" << 18;
    // The rows fix each value exactly; a trailing separator on a folder gives the same value as
    // without it.
    QTest::newRow("link to file") << "attr/filelink" << 1056;
    QTest::newRow("link to folder") << "attr/dirlink" << 1040;
}

void TestFileOps::attributes()
{
    QFETCH(QString, relative);
    QTEST(GetAttr(tree.path(relative)), "expected");
}

void TestFileOps::attributesOfMissingPaths()
{
    // Returns the thrown error's number, or 0 when GetAttr throws nothing.
    auto numberFor = [](const QString& path) {
        try {
            GetAttr(path);
        } catch (const RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    QCOMPARE(numberFor(tree.path("nothing.ogg")), 53);
    // A missing file and a missing folder on the path give different numbers.
    QCOMPARE(numberFor(tree.path("no/such/a.ogg")), 76);
}

void TestFileOps::statusThroughALinkAndOfTheLink()
{
    const QString file = tree.file("status/f", "12345");
    ::chmod(QFile::encodeName(file).constData(), 0640);
    const QString link = tree.path("status/link");
    QVERIFY(QFile::link(file, link));

    // pathStatus follows the link: kind, id, size (five bytes of "12345"), owner and mode are the
    // file's.
    const FileStatus target = pathStatus(link);
    QCOMPARE(target.kind, FileKind::File);
    QCOMPARE(target.id, pathStatus(file).id);
    QCOMPARE(target.size, 5);
    QCOMPARE(target.owner, currentUserId());
    QCOMPARE(target.mode, 0640u);
    QVERIFY(!target.readOnly);

    // linkStatus describes the link itself, a different object with its own id.
    const FileStatus own = linkStatus(link);
    QCOMPARE(own.kind, FileKind::Link);
    QVERIFY(own.id != target.id);

    // A missing path gives kind None with a Missing error instead of throwing.
    const FileStatus missing = pathStatus(tree.path("status/none"));
    QCOMPARE(missing.kind, FileKind::None);
    QCOMPARE(missing.error.kind(), FailureKind::Missing);
}

void TestFileOps::killFile()
{
    // KillFile on a missing path throws nothing.
    KillFile(tree.path("never-there"));
    const QString plain = tree.file("kill/plain");
    const QString locked = tree.file("kill/locked");
    makeReadOnly(locked);
    const QString folder = tree.folder("kill/folder");
    KillFile(plain);
    // A read-only file is still removed.
    KillFile(locked);
    KillFile(folder);
    QVERIFY(!FileExists(plain));
    QVERIFY(!FileExists(locked));
    // A folder is left in place.
    QVERIFY(FolderExists(folder));
    // FsoDeleteFile, unlike KillFile, throws for a missing file.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, FsoDeleteFile(tree.path("kill/never-there")));
}

void TestFileOps::copyFileChecked_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("copiedTo");
    tree.file("in/a.ogg", "new");
    tree.folder("out");
    // The earlier file is longer than the new content, so a replacement must not keep its tail.
    tree.file("out/old.ogg", "an older, longer content");
    QTest::newRow("plain") << "in/a.ogg"
                           << "out/b.ogg" << kCopied << "out/b.ogg";
    // Doubled separators still land on the single-separator path.
    QTest::newRow("doubled separators") << "in//a.ogg"
                                        << "out//c.ogg" << kCopied << "out/c.ogg";
    QTest::newRow("replaces existing") << "in/a.ogg"
                                       << "out/old.ogg" << kCopied << "out/old.ogg";
    // A blank destination is passed as it is; see copyFileChecked.
    QTest::newRow("blank destination") << "in/a.ogg"
                                       << "   " << int(FailureKind::BlankArgument) << "";
    QTest::newRow("missing folder") << "in/a.ogg"
                                    << "nowhere/b.ogg" << int(FailureKind::FolderMissing) << "";
    QTest::newRow("missing source") << "in/zz.ogg"
                                    << "out/d.ogg" << int(FailureKind::SourceMissing) << "";
    // A wildcard source is not expanded and counts as missing.
    QTest::newRow("pattern source") << "in/*.ogg"
                                    << "out/e.ogg" << int(FailureKind::SourceMissing) << "";
    // Any name the file system takes is saved: the temporary name stays short.
    const QString longest = QString(251, u'n') + ".mp3";
    // 251 characters plus ".mp3" make 255 bytes, the longest name the file system takes.
    QTest::newRow("a 255-byte name") << "in/a.ogg"
                                     << "out/" + longest << kCopied << "out/" + longest;
    // Each of these characters takes three bytes in UTF-8, 252 bytes in all.
    const QString cjk = QString(84, QChar(0x97F3));
    QTest::newRow("84 CJK characters") << "in/a.ogg"
                                       << "out/" + cjk << kCopied << "out/" + cjk;
}

void TestFileOps::copyFileChecked()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, copiedTo);
    // tree.path would turn a blank destination into a non-blank path, so blanks are passed
    // untouched.
    const QString dst = destination.trimmed().isEmpty() ? destination : tree.path(destination);
    QTEST(outcomeOf(copyFile(tree.path(source), dst)), "outcome");
    // Only successful rows name a copied file, whose content must be exactly "new".
    if (!copiedTo.isEmpty())
        QCOMPARE(tree.read(copiedTo), QByteArray("new"));
    // Nothing but the result is left behind.
    const QStringList parts =
        QDir(tree.path("out")).entryList(QStringList(".velloran-*"), QDir::Files | QDir::Hidden);
    QVERIFY2(parts.isEmpty(), qPrintable(parts.join(',')));
}

void TestFileOps::copyOverReadOnlyLeavesItAlone()
{
    const QString source = tree.file("ro/src", "new");
    const QString target = tree.file("ro/target", "old");
    makeReadOnly(target);
    // The copy refuses the read-only file even though its folder is writable, and the file keeps
    // its content.
    QCOMPARE(outcomeOf(copyFile(source, target)), int(FailureKind::ReadOnlyFile));
    QCOMPARE(tree.read("ro/target"), QByteArray("old"));
}

void TestFileOps::failedCopyKeepsEarlierFileWhole()
{
    // A file-size limit stands in for a full disk: the write fails part-way.
    const QString source = tree.file("full/src", QByteArray(256 * 1024, 'n'));
    const QString target = tree.file("full/target", "earlier result");
    struct rlimit old
    {
    };
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // The 64 KiB limit lies below the 256 KiB source, so the write fails partway.
    small.rlim_cur = 64 * 1024;
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int outcome = outcomeOf(copyFile(source, target));
    ::setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(outcome, int(FailureKind::FileTooLarge));
    QCOMPARE(tree.read("full/target"), QByteArray("earlier result"));
    // Only the source and the earlier target remain: no temporary file is left.
    QCOMPARE(QDir(tree.path("full")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestFileOps::savedFileMode_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("earlierMode"); // 0: no earlier file
    QTest::addColumn<int>("mode");
    // A new file gets 0666 less the umask: 0666 & ~022 is 0644, and 0666 & ~077 is 0600.
    QTest::newRow("new, umask 022") << 022 << 0 << 0644;
    QTest::newRow("new, umask 077") << 077 << 0 << 0600;
    // Replacing a file keeps its mode whatever the umask.
    QTest::newRow("replacing keeps the earlier mode") << 022 << 0640 << 0640;
}

void TestFileOps::savedFileMode()
{
    QFETCH(int, umask);
    QFETCH(int, earlierMode);
    const QString source = tree.file("mode/src", "new");
    const QString target = tree.path("mode/target.mp3");
    // Removes the target an earlier row left, so a "new" row really creates it.
    QFile::remove(target);
    if (earlierMode) {
        tree.file("mode/target.mp3", "old");
        ::chmod(QFile::encodeName(target).constData(), mode_t(earlierMode));
    }
    // The umask applies only around the copy and is restored at once.
    const mode_t old = ::umask(mode_t(umask));
    const int outcome = outcomeOf(copyFile(source, target));
    ::umask(old);
    QCOMPARE(outcome, kCopied);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    // 07777 keeps the permission bits and drops the file-type bits.
    QTEST(int(status.st_mode & 07777), "mode");
}

// A drive that tells of a failed write only when the file is closed: the
// copy is no copy, and the earlier file stays.
void TestFileOps::aFailedCloseIsAFailedCopy()
{
    const QString source = tree.file("close/src", "new");
    // The first target does not exist yet; the second is created with "old" content.
    for (const QString& target : {tree.path("close/new.mp3"), tree.file("close/old.mp3", "old")}) {
        const bool earlier = QFile::exists(target);
        // Arms the next close after a flush to fail with EIO.
        closeAfterFlushFails = EIO;
        QCOMPARE(outcomeOf(copyFile(source, target)), int(FailureKind::DriveGone));
        // Back to 0 shows a flush happened and took the armed error.
        QCOMPARE(closeAfterFlushFails, 0);
        // A failed copy leaves the earlier file as it was, or no file at all under the new name.
        if (earlier)
            QCOMPARE(tree.read("close/old.mp3"), QByteArray("old"));
        else
            QVERIFY(!QFile::exists(target));
    }
    // No temporary file is left in either case.
    QCOMPARE(temporaryFilesIn(tree.path("close")), QStringList());
}

void TestFileOps::contentIsOnDiskBeforeItTakesTheName()
{
    const QString source = tree.file("sync/src", "new");
    for (const QString& target : {tree.path("sync/new.mp3"), tree.file("sync/old.mp3", "old")}) {
        // Cleared per target, so each copy's calls are checked on their own.
        fileCalls.clear();
        QCOMPARE(outcomeOf(copyFile(source, target)), kCopied);
        // Named within the folder as it was opened.
        const qsizetype named =
            fileCalls.indexOf(QStringLiteral("name ") + QFileInfo(target).fileName());
        // The name must not be the first recorded call, and a flush must come before it.
        QVERIFY2(named > 0 && fileCalls.indexOf(QStringLiteral("fsync")) >= 0 &&
                     fileCalls.indexOf(QStringLiteral("fsync")) < named,
                 qPrintable(fileCalls.join(", ")));
    }
}

void TestFileOps::whatHasTheDestinationsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    // A folder with a file-like name.
    tree.folder("names/folder.mp3");
    ::mkfifo(QFile::encodeName(tree.path("names/pipe.mp3")).constData(), 0644);
    // The link points into a folder that does not exist.
    QFile::link(tree.path("names/nowhere/x.mp3"), tree.path("names/broken.mp3"));
    // The link points to a missing file in an existing folder.
    QFile::link(tree.path("names/elsewhere.mp3"), tree.path("names/dangling.mp3"));
    QTest::newRow("folder") << "folder.mp3" << int(FailureKind::NotAFile);
    QTest::newRow("pipe") << "pipe.mp3" << int(FailureKind::NotAFile);
    QTest::newRow("link into a missing folder") << "broken.mp3" << int(FailureKind::BrokenLink);
    // The link stays and gets its file.
    QTest::newRow("link to a missing file") << "dangling.mp3" << kCopied;
}

void TestFileOps::whatHasTheDestinationsName()
{
    QFETCH(QString, name);
    // The source lies outside "names", so only the copy could leave temporary files there.
    const QString source = tree.file("names-src", "new");
    QTEST(outcomeOf(copyFile(source, tree.path("names/" + name))), "outcome");
    QVERIFY(temporaryFilesIn(tree.path("names")).isEmpty());
}

namespace {
constexpr uid_t kNobody = 65534;

void chownToNobody(const QString& path)
{
    // The result is ignored; a failed chown shows up in the later checks.
    [[maybe_unused]] const int owned =
        ::chown(QFile::encodeName(path).constData(), kNobody, kNobody);
}

// A closed folder: root's, that "nobody" may not make files in, holding
// "nobody"'s earlier result; and "nobody"'s private work folder.
struct ClosedFolder
{
    TempTree own;
    QString source, target, work;
    QByteArray earlier;

    // Root owns every folder made here; 0755 lets "nobody" reach them, "closed" accepts no new
    // files from "nobody", and only "nobody" may use the 0700 work folder.
    ClosedFolder(const QByteArray& earlierContent, const QByteArray& newContent)
        : earlier(earlierContent)
    {
        ::chmod(QFile::encodeName(own.root()).constData(), 0755);
        source = own.file("src.mp3", newContent);
        target = own.file("closed/theirs.mp3", earlier);
        work = own.folder("work");
        ::chmod(QFile::encodeName(source).constData(), 0644);
        ::chmod(QFile::encodeName(target).constData(), 0644);
        ::chmod(QFile::encodeName(own.path("closed")).constData(), 0755);
        ::chmod(QFile::encodeName(work).constData(), 0700);
        // The earlier result is "nobody"'s own, which the in-place save requires.
        chownToNobody(target);
        chownToNobody(work);
    }
    // The in-place save, with the work folder's record.
    Expected<void> save() const
    {
        // The work folder's descriptor backs the record FsoCopyFile uses to keep and restore the
        // earlier file.
        const int workFd = ::open(QFile::encodeName(work).constData(), O_RDONLY | O_DIRECTORY);
        SaveRecord record(workFd);
        return FsoCopyFile(source, target, &record);
    }
    // What a next run's start does.
    void clearLeftovers() const
    {
        // A new record on the same work folder, as at the next start, removes what an earlier save
        // left.
        const int workFd = ::open(QFile::encodeName(work).constData(), O_RDONLY | O_DIRECTORY);
        SaveRecord(workFd).removeLeftovers();
        ::close(workFd);
    }
    // What is left in the work folder once the run has ended.
    QStringList workFilesLeft() const
    {
        // Runs the cleanup as "nobody", the user whose work folder it is.
        asNobody([this] {
            clearLeftovers();
            return 0;
        });
        return QDir(work).entryList(QDir::Files | QDir::Hidden);
    }
};
} // namespace

// A folder the user may not make files in, holding a file the user may write:
// written over in place, but only the user's own file with no other name, and
// only with somewhere to keep the earlier file meanwhile.
void TestFileOps::inPlaceWhereTheFolderRefusesNewFiles_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<int>("outcome");
    // "nobody"'s own file with no other name is written over in place.
    QTest::newRow("the user's file") << "" << kCopied;
    // A second name for the file: writing in place would change the other name too, so the save
    // refuses.
    QTest::newRow("with a hard link elsewhere") << "hard link" << int(FailureKind::Unsafe);
    // A file of root's that anyone may write is refused too.
    QTest::newRow("another user's file, writable") << "another's" << int(FailureKind::Unsafe);
    // Without a record there is nowhere to keep the earlier file, so the folder's refusal stands.
    QTest::newRow("no work folder to keep the earlier file")
        << "no record" << int(FailureKind::FolderNotWritable);
}

void TestFileOps::inPlaceWhereTheFolderRefusesNewFiles()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to make a folder only another user may write");
    QFETCH(QString, setUp);
    QFETCH(int, outcome);
    // The earlier content is longer than the new one, so a result must not keep its tail.
    const ClosedFolder closed("a longer earlier result", "new");
    // The second name is made by root inside the tree's root, outside "closed".
    if (setUp == "hard link")
        QVERIFY(::link(QFile::encodeName(closed.target).constData(),
                       QFile::encodeName(closed.own.path("thesis.odt")).constData()) == 0);
    // Hands the file to root and opens it to every user.
    if (setUp == "another's")
        QVERIFY(::chown(QFile::encodeName(closed.target).constData(), 0, 0) == 0 &&
                ::chmod(QFile::encodeName(closed.target).constData(), 0666) == 0);
    QCOMPARE(asNobody([&] {
                 // "no record" calls FsoCopyFile without a record; the other rows go through
                 // save().
                 return setUp == "no record" ? outcomeOf(FsoCopyFile(closed.source, closed.target))
                                             : outcomeOf(closed.save());
             }),
             outcome);
    // Only a successful save changes the file; every refusal leaves the earlier content.
    QCOMPARE(closed.own.read("closed/theirs.mp3"),
             outcome == kCopied ? QByteArray("new") : closed.earlier);
    // The other name still shows the earlier content.
    if (setUp == "hard link")
        QCOMPARE(closed.own.read("thesis.odt"), closed.earlier);
    QCOMPARE(closed.workFilesLeft(), QStringList());
    // A new file in the closed folder has no earlier file to write over, so it fails as
    // FolderNotWritable.
    QCOMPARE(asNobody([&] {
                 return outcomeOf(FsoCopyFile(closed.source, closed.own.path("closed/new.mp3")));
             }),
             int(FailureKind::FolderNotWritable));
}

// A write over the earlier file that stops partway, killed or failing: the
// earlier file is whole again, at once or at the next start.
void TestFileOps::inPlaceWriteStoppedPartway_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("earlierKiB");
    // 100 KiB fits under the limit, so keeping the earlier file succeeds and the kill comes while
    // writing the 3 MiB result.
    QTest::newRow("killed writing the result") << true << 100;
    // 2048 KiB exceeds the limit, so the kill comes while copying the earlier file to the work
    // folder.
    QTest::newRow("killed keeping the earlier file") << true << 2048;
    QTest::newRow("failing") << false << 100;
}

void TestFileOps::inPlaceWriteStoppedPartway()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to make a folder only another user may write");
    QFETCH(bool, killed);
    QFETCH(int, earlierKiB);
    // earlierKiB << 10 is bytes; 3 << 20 is 3 MiB of new content, well past the limit.
    const ClosedFolder closed(QByteArray(earlierKiB << 10, 'e'), QByteArray(3 << 20, 'n'));
    // Past 1 MiB a write kills the writer (SIGXFSZ), or fails when it ignores the signal.
    constexpr int kLimit = 1 << 20;
    const int result = asNobody([&] {
        // No core file, so a killed child leaves nothing behind.
        const struct rlimit noCore = {0, 0};
        const struct rlimit limit = {kLimit, kLimit};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return outcomeOf(closed.save());
    });
    if (!killed) {
        QCOMPARE(result, int(FailureKind::FileTooLarge));
    } else if ((earlierKiB << 10) < kLimit) {
        QCOMPARE(result, -1);
        QCOMPARE(QFileInfo(closed.target).size(), qint64(kLimit)); // a partial result
    } else {
        QCOMPARE(result, -1);
        // Exactly one partial copy of the earlier file stays in the work folder.
        QCOMPARE(
            QDir(closed.work).entryList({".velloran-earlier-*"}, QDir::Files | QDir::Hidden).size(),
            1); // a partial copy
    }
    // The next start puts the earlier file back, and leaves nothing.
    QCOMPARE(closed.workFilesLeft(), QStringList());
    // Whatever stopped the save, the earlier content is back.
    QCOMPARE(closed.own.read("closed/theirs.mp3"), closed.earlier);
}

// A drive too full for the new result, or a work folder too full for the
// earlier one's copy: nothing is written over.
void TestFileOps::inPlaceOnFullDrives_data()
{
    QTest::addColumn<QString>("full");
    QTest::newRow("destination drive") << "closed";
    QTest::newRow("work folder's drive") << "work";
}

void TestFileOps::inPlaceOnFullDrives()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to mount a small drive and act as another user");
    QFETCH(QString, full);
    // 200 KiB earlier content and a 2 MiB result, which cannot fit on the 1 MiB drive.
    const ClosedFolder closed(QByteArray(200 << 10, 'e'), QByteArray(2 << 20, 'n'));
    // A 1 MiB drive in place of the folder, holding what it held.
    const QString folder = closed.own.path(full);
    const QString moved = closed.own.path("moved");
    // The folder is moved aside and recreated empty as the mount point.
    QVERIFY(QDir().rename(folder, moved));
    QVERIFY(QDir().mkdir(folder));
    // Mounting needs privileges and kernel support; without them the test is skipped, not failed.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("tmpfs could not be mounted here");
    // Unmounts on every way out of the test, failed checks included.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), 0); });
    ::chmod(QFile::encodeName(folder).constData(), full == "work" ? 0700 : 0755);
    if (full == "work")
        chownToNobody(folder);
    // The former contents are copied onto the small drive under their names and given to "nobody".
    for (const QString& name : QDir(moved).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(moved + '/' + name, folder + '/' + name));
        chownToNobody(folder + '/' + name);
    }
    // Leave less than the new result, or the earlier one's copy, needs.
    QFile filler(closed.own.path(full + "/filler"));
    // The filler takes 700 KiB of the 1 MiB drive.
    QVERIFY(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(700 << 10, 'f'));
    filler.close();

    const int outcome = asNobody([&] { return outcomeOf(closed.save()); });
    // Any outcome but success will do, provided the earlier file stays whole.
    QVERIFY2(outcome != kCopied, "written over a file on a full drive");
    QCOMPARE(closed.own.read("closed/theirs.mp3"), closed.earlier);
    // No copy of the earlier file is left in the work folder.
    QVERIFY(closed.workFilesLeft().filter(".velloran-earlier-").isEmpty());
}

// A save's temporary file is written in the record before it is made; the
// cleaner removes what the record proves was made, and nothing else of the
// same look: not the user's, nor one another program holds or another mount
// of the same share is writing, nor a file that took a recorded name later.
void TestFileOps::onlyRecordedLeftoversGo()
{
    const QString work = tree.folder("record-work");
    const QString folder = tree.folder("litter");
    const int workFd = ::open(QFile::encodeName(work).constData(), O_RDONLY | O_DIRECTORY);
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(workFd >= 0 && folderFd >= 0);
    SaveRecord record(workFd);
    // Follows a save's order: record the intent, create the file exclusively, then record it made
    // with its descriptor.
    const auto madeByASave = [&](const QByteArray& name) {
        record.intend(folderFd, QFile::encodeName(folder), name);
        const int fd = ::openat(folderFd, name.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        record.made(folderFd, name, fd);
        ::close(fd);
    };
    madeByASave(".velloran-Ab12Cd"); // a crash came before it took its name
    // This one is recorded and then removed; the user's file that takes its name afterwards must
    // survive.
    madeByASave(".velloran-Gone01");
    QFile::remove(folder + "/.velloran-Gone01");
    tree.file("litter/.velloran-Gone01", "a file of the user's that took the name since");
    madeByASave(".velloran-Done01");
    // Marked gone and renamed to a result, so the cleaner must not touch it.
    record.gone(folderFd, ".velloran-Done01"); // it became a result
    QVERIFY(QFile::rename(folder + "/.velloran-Done01", folder + "/a.mp3"));
    // These look like temporary files but have no record: the user's, read-only, another mount's,
    // and one locked by another program.
    tree.file("litter/.velloran-backup", "the user's");
    tree.file("litter/.velloran-ONLY01", "read-only");
    makeReadOnly(folder + "/.velloran-ONLY01");
    tree.file("litter/.velloran-Other1", "another mount's save in progress");
    QFile held(tree.file("litter/.velloran-Fcntl1", "held by another program"));
    QVERIFY(held.open(QIODevice::ReadWrite));
    // Zero start and length lock the whole file for writing.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    QCOMPARE(::fcntl(held.handle(), F_SETLK, &lock), 0);

    // A folder out of reach keeps its record until it is back.
    const QString away = tree.folder("stick");
    const int awayFd = ::open(QFile::encodeName(away).constData(), O_RDONLY | O_DIRECTORY);
    record.intend(awayFd, QFile::encodeName(away), ".velloran-Stick1");
    const int stickFile = ::openat(awayFd, ".velloran-Stick1", O_CREAT | O_EXCL | O_WRONLY, 0600);
    record.made(awayFd, ".velloran-Stick1", stickFile);
    ::close(stickFile);
    ::close(awayFd);
    // Renaming the folder puts its recorded path out of reach.
    QVERIFY(QFile::rename(away, away + "-pulled"));

    record.removeLeftovers();
    QStringList left = temporaryFilesIn(folder);
    left.sort();
    // Of the litter folder's lookalikes only the recorded, made and never finished file is
    // removed.
    QCOMPARE(left, (QStringList{".velloran-Fcntl1", ".velloran-Gone01", ".velloran-ONLY01",
                                ".velloran-Other1", ".velloran-backup"}));
    QCOMPARE(tree.read("litter/.velloran-Gone01"),
             QByteArray("a file of the user's that took the name since"));
    QVERIFY(QFile::exists(folder + "/a.mp3"));
    // The unreachable folder's leftover stays until the folder returns.
    QVERIFY(QFile::exists(away + "-pulled/.velloran-Stick1"));

    QVERIFY(QFile::rename(away + "-pulled", away));
    // With the folder back, a second cleaning removes its leftover.
    record.removeLeftovers();
    QVERIFY(!QFile::exists(away + "/.velloran-Stick1"));
    // Nothing is recorded any more: the record is gone too.
    QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList());
    ::close(folderFd);
    ::close(workFd);
}

void TestFileOps::writeBytesToFile()
{
    const QByteArray bytes(88, 'b');
    // A new file receives exactly the bytes.
    WriteBytesToFile(bytes, tree.path("new.bat"));
    QCOMPARE(tree.read("new.bat"), bytes);
    tree.file("longer.bat", QByteArray(100, 'o'));
    WriteBytesToFile(bytes, tree.path("longer.bat"));
    // An existing file is written over from its start without being shortened: 88 new bytes, then
    // 12 of the old 100 remain.
    QCOMPARE(tree.read("longer.bat"), bytes + QByteArray(12, 'o'));
}

void TestFileOps::writeBytesToFileErrors()
{
    // Returns the thrown error's number, or 0 when nothing is thrown.
    auto numberFor = [](const QString& path) {
        try {
            WriteBytesToFile("x", path);
        } catch (const RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    QCOMPARE(numberFor(tree.path("no/such/folder/x")), 76);
    // A folder and a read-only file give the same number; a missing folder gives another.
    QCOMPARE(numberFor(tree.folder("a-folder")), 75);
    const QString locked = tree.file("locked.bin");
    makeReadOnly(locked);
    QCOMPARE(numberFor(locked), 75);
}

void TestFileOps::directoryListing()
{
    tree.file("list/b.ogg");
    tree.file("list/A.OGG");
    tree.file("list/c.txt");
    tree.file("list/noext");
    tree.file("list/.hidden.ogg");
    tree.folder("list/sub.ogg");
    const QString folder = tree.path("list");
    // The extension matches without regard to case; the hidden file and the folder appear only
    // with the flag values that admit them.
    QCOMPARE(listDirectory(folder, "*.ogg", 0), QStringList({"A.OGG", "b.ogg"}));
    QCOMPARE(listDirectory(folder, "*.ogg", 6), QStringList({".hidden.ogg", "A.OGG", "b.ogg"}));
    QCOMPARE(listDirectory(folder, "*.ogg", 16), QStringList({"A.OGG", "b.ogg", "sub.ogg"}));
    // "*.*" also matches a name with no dot.
    QCOMPARE(listDirectory(folder, "*.*", 0), QStringList({"A.OGG", "b.ogg", "c.txt", "noext"}));
    QCOMPARE(listDirectory(folder, "c.txt", 0), QStringList({"c.txt"}));
    // With no flags a hidden file is left out even when named exactly.
    QCOMPARE(listDirectory(folder, ".hidden.ogg", 0), QStringList());
    // A missing folder gives an empty list, not an error.
    QCOMPARE(listDirectory(tree.path("missing"), "*.*", 6), QStringList());
}

void TestFileOps::subFolderListing()
{
    tree.folder("sf/b");
    tree.folder("sf/A");
    tree.folder("sf/.h");
    tree.file("sf/file");
    // Hidden folders are included and files left out.
    QCOMPARE(subFolderNames(tree.path("sf")), QStringList({".h", "A", "b"}));
    // Unlike listDirectory, a missing folder throws.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, subFolderNames(tree.path("sf/none")));
}

void TestFileOps::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("ext any case") << "*.ogg"
                                  << "a.OGG" << true;
    QTest::newRow("other ext") << "*.ogg"
                               << "a.oga" << false;
    // The extension must match whole, not as a prefix.
    QTest::newRow("ext prefix only") << "*.ogg"
                                     << "a.oggx" << false;
    QTest::newRow("all names") << "*.*"
                               << "noext" << true;
    QTest::newRow("question mark") << "?.txt"
                                   << "B.TXT" << true;
    // "?" needs exactly one character.
    QTest::newRow("question mark needs one") << "?.txt"
                                             << ".txt" << false;
    QTest::newRow("star in middle") << "a*z.ogg"
                                    << "abcz.ogg" << true;
    // Case is ignored beyond ASCII as well.
    QTest::newRow("non-ASCII case") << "*.ÖGG"
                                    << "x.ögg" << true;
}

void TestFileOps::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QTEST(wildcardMatch(pattern, name), "matches");
}

// A folder the user may write, holding another user's file: the rename that
// replaces a file would take it over, so the copy asks about the file itself.
void TestFileOps::copyOverAFileThisUserMayNotWrite()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to make another user's file and then act as an ordinary user");
    // Made by root, with a root folder that others may enter, as in ClosedFolder.
    TempTree own;
    ::chmod(QFile::encodeName(own.root()).constData(), 0755);
    const QString folder = own.folder("shared");
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    const QString source = own.file("shared/new.mp3", "new");
    // The target stays root's with mode 0644, so "nobody" may not write it.
    const QString target = own.file("shared/theirs.mp3", "theirs");
    ::chmod(QFile::encodeName(source).constData(), 0644);
    ::chmod(QFile::encodeName(target).constData(), 0644);

    // As "nobody", who may write the folder but not the file.
    QCOMPARE(asNobody([&] { return outcomeOf(FsoCopyFile(source, target)); }),
             int(FailureKind::ReadOnlyFile));
    QCOMPARE(own.read("shared/theirs.mp3"), QByteArray("theirs"));
    // Still root's: the file was not replaced by a renamed copy.
    QCOMPARE(QFileInfo(target).ownerId(), 0u);
}

// Runs the tests with a QCoreApplication, no GUI needed.
QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
