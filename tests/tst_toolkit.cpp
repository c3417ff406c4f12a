/*
 * Tests the tool kit's two jobs: reading built-in resources and choosing a private work folder.
 * The resource tests compare what readResource returns with known script bytes, a test-data file
 * and the installed lame and oggdec programs, and check that an unknown id or type throws
 * RuntimeError. The work-folder tests build a TempTree, shape paths with make, and fill a
 * FakeEnvironment with TEMP, XDG_CACHE_HOME, HOME and a temporary folder. They then call
 * resolveWorkFolder and check the path it picks, that the folder is mode 0700 and owned by the
 * caller, or the text of its refusal. Rows that need a folder owned by another user are added only
 * when running as root, because only root can chown to kNobody.
 */
#include "logic/engine/ToolKit.h"
#include "platform/RuntimeError.h"
#include "support/FakeEnvironment.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

namespace {
// The explicit length keeps the final NUL byte: 18 + 26 + 15 + 15 + 14 bytes gives 88. Without it
// the constructor would stop at the NUL.
const QByteArray kScript("oggdec audio.ogg\r\nlame audio.wav audio.mp3\r\ndel audio.nfo\r\n"
                         "del audio.ogg\r\ndel audio.wav\0",
                         88);

// Owner given to "foreign" folders. chown to it succeeds only for root, which is why the rows that
// use make's "foreign" are added only when geteuid() is 0.
constexpr uid_t kNobody = 65534;

// Gives an empty array when the file cannot be opened, so a missing file never equals non-empty
// expected bytes.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes `path` as `kind` says: "dir MODE" (octal), "file", "symlink" (to a
// private folder elsewhere), "foreign" (a private folder of another user), or
// nothing for "absent".
void make(TempTree& tree, const QString& path, const QString& kind)
{
    // Any other kind, such as "absent", "unset", "empty" or "no tmp", falls through every branch
    // and leaves the path absent.
    const QByteArray native = QFile::encodeName(path);
    // The mode after "dir " is read as octal, so "dir 1777" sets the sticky bit plus rwx for all.
    // A trailing '/' must be chopped by the caller, or the parse fails and the mode becomes 0.
    if (kind.startsWith(u"dir ")) {
        QDir().mkpath(path);
        ::chmod(native.constData(), mode_t(kind.mid(4).toUInt(nullptr, 8)));
    } else if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"symlink") {
        // The link leads to an owner-only folder, so only the fact that the path is a link can
        // make the code under test refuse it.
        const QString target = tree.folder(QStringLiteral("elsewhere"));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"foreign") {
        QDir().mkpath(path);
        ::chmod(native.constData(), 0700);
        // Needs root; a failure here means a "foreign" row ran without the privilege.
        QCOMPARE(::chown(native.constData(), kNobody, kNobody), 0);
    }
}
} // namespace

// Each _data slot fills rows that the test slot of the same name fetches column by column.
class TestToolKit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptIsCarriedByteForByte();
    void toolsAreThisMachinesPrograms_data();
    void toolsAreThisMachinesPrograms();
    void missingResourceRaises_data();
    void missingResourceRaises();
    void workFolder_data();
    void workFolder();
    void privateFolderIsOwnerOnlyWhateverTheUmask();
    void workFolderIsOnDiskInTheCacheFolder_data();
    void workFolderIsOnDiskInTheCacheFolder();
    void noWorkFolderUnderAFolderOthersMayChange_data();
    void noWorkFolderUnderAFolderOthersMayChange();
};

// The size and the "wav\0" ending show that readResource keeps the trailing NUL. The last compare
// ties the built-in copy to the resources file on disk.
void TestToolKit::scriptIsCarriedByteForByte()
{
    const QByteArray script = readResource(ToolResource::Script);
    QCOMPARE(script.size(), 88);
    QCOMPARE(script, kScript);
    QVERIFY(script.endsWith(QByteArray("wav\0", 4)));
    QCOMPARE(script, contentOf(QFINDTESTDATA("../resources/ogg2mp3.bat")));
}

void TestToolKit::toolsAreThisMachinesPrograms_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("program");
    QTest::newRow("101 lame") << ToolResource::Lame << "/usr/bin/lame";
    QTest::newRow("102 oggdec") << ToolResource::OggDec << "/usr/bin/oggdec";
}

void TestToolKit::toolsAreThisMachinesPrograms()
{
    QFETCH(int, id);
    QFETCH(QString, program);
    // canonicalFilePath follows links, so the bytes compared are the real program's, not a link's.
    const QByteArray expected = contentOf(QFileInfo(program).canonicalFilePath());
    // Guards against contentOf's empty result, which would otherwise let an empty resource pass.
    QVERIFY(expected.startsWith("\x7f"
                                "ELF"));
    QCOMPARE(readResource(id, QStringLiteral("CUSTOM")), expected);
}

void TestToolKit::missingResourceRaises_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("type");
    // 104 is beyond the ids 101 and 102 used above.
    QTest::newRow("unknown id") << 104 << "CUSTOM";
    // A known id looked up under a type other than "CUSTOM" must not be found either.
    QTest::newRow("other type") << 101 << "ICON";
}

void TestToolKit::missingResourceRaises()
{
    QFETCH(int, id);
    QFETCH(QString, type);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, readResource(id, type));
}

void TestToolKit::workFolder_data()
{
    QTest::addColumn<QString>("temp");       // how TEMP's folder is made, "unset", "empty"
    QTest::addColumn<QString>("privateDir"); // how "<tmp>/velloran-<uid>" is found
    QTest::addColumn<QString>("expected");   // "TEMP", "private" or "none"

    const bool root = ::geteuid() == 0;
    QTest::newRow("private TEMP") << "dir 700"
                                  << "absent"
                                  << "TEMP";
    // Other users' read access alone does not make TEMP unusable; only write access does, as the
    // 777, 775 and 1777 rows show.
    QTest::newRow("TEMP others may read") << "dir 755"
                                          << "absent"
                                          << "TEMP";
    // workFolder appends '/' to the variable but chops it before make. The expected path still has
    // no doubled separator.
    QTest::newRow("TEMP with a trailing separator") << "dir 700/"
                                                    << "absent"
                                                    << "TEMP";
    QTest::newRow("TEMP unset") << "unset"
                                << "absent"
                                << "private";
    QTest::newRow("TEMP empty") << "empty"
                                << "absent"
                                << "private";
    QTest::newRow("TEMP missing") << "absent"
                                  << "absent"
                                  << "private";
    QTest::newRow("TEMP a file") << "file"
                                 << "absent"
                                 << "private";
    QTest::newRow("TEMP a symbolic link") << "symlink"
                                          << "absent"
                                          << "private";
    QTest::newRow("TEMP world-writable") << "dir 777"
                                         << "absent"
                                         << "private";
    QTest::newRow("TEMP group-writable") << "dir 775"
                                         << "absent"
                                         << "private";
    // A sticky shared folder is refused as TEMP, while the same mode is accepted for a folder
    // above the cache in noWorkFolderUnderAFolderOthersMayChange.
    QTest::newRow("TEMP shared like /tmp") << "dir 1777"
                                           << "absent"
                                           << "private";
    if (root)
        QTest::newRow("TEMP of another user") << "foreign"
                                              << "absent"
                                              << "private";
    QTest::newRow("private folder reused") << "unset"
                                           << "dir 700"
                                           << "private";
    // An existing private folder with loose modes is not repaired; the result is "none".
    QTest::newRow("private folder open to all") << "unset"
                                                << "dir 777"
                                                << "none";
    QTest::newRow("private folder readable by group") << "unset"
                                                      << "dir 750"
                                                      << "none";
    QTest::newRow("private folder a symbolic link") << "unset"
                                                    << "symlink"
                                                    << "none";
    QTest::newRow("private folder a file") << "unset"
                                           << "file"
                                           << "none";
    if (root)
        QTest::newRow("private folder of another user") << "unset"
                                                        << "foreign"
                                                        << "none";
    // The temporary folder itself does not exist, so no private folder can be made.
    QTest::newRow("no system temporary folder") << "unset"
                                                << "no tmp"
                                                << "none";
}

void TestToolKit::workFolder()
{
    QFETCH(QString, temp);
    QFETCH(QString, privateDir);
    QFETCH(QString, expected);

    TempTree tree;
    // "no tmp" points the temporary folder at a path that is never created.
    const QString tmp = privateDir == u"no tmp" ? tree.path(QStringLiteral("gone"))
                                                : tree.folder(QStringLiteral("tmp"));
    const QString privatePath = tmp + QStringLiteral("/velloran-") + QString::number(::geteuid());
    make(tree, privatePath, privateDir);

    FakeEnvironment environment;
    environment.tempFolder = tmp;
    const QString tempPath = tree.path(QStringLiteral("temp"));
    // "empty" sets TEMP to an empty string, unlike "unset", which leaves the variable out.
    if (temp == u"empty")
        environment.variables.insert(QStringLiteral("TEMP"), QString());
    else if (temp != u"unset")
        environment.variables.insert(QStringLiteral("TEMP"),
                                     temp.endsWith(u'/') ? tempPath + u'/' : tempPath);
    make(tree, tempPath, temp.endsWith(u'/') ? temp.chopped(1) : temp);

    const Expected<WorkFolder> folder = resolveWorkFolder(environment);
    if (expected == u"none") {
        QVERIFY(!folder);
        // Only the opening sentence is checked, so the rest of the message may name folders and
        // reasons.
        QVERIFY(
            folder.error().text().startsWith(u"Velloran could not find a private work folder."));
        // Nothing was written where it was not safe to write.
        if (QFileInfo(privatePath).isDir())
            QCOMPARE(QDir(privatePath)
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                    QDir::System),
                     QStringList());
        return;
    }
    QVERIFY(folder);
    QVERIFY(folder->folder.isOpen());
    // TEMP gets a "velloran" subfolder, while the fallback is the "velloran-<uid>" folder itself.
    QCOMPARE(folder->path, expected == u"TEMP" ? tempPath + "/velloran" : privatePath);
    if (expected == u"private") {
        struct stat info = {};
        // lstat rather than stat, so a link in place of the folder fails S_ISDIR instead of being
        // followed.
        QCOMPARE(::lstat(QFile::encodeName(privatePath).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        // Masking with 07777 keeps the setuid, setgid and sticky bits, so the mode must be exactly
        // 0700.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QCOMPARE(info.st_uid, ::geteuid());
    }
}

void TestToolKit::privateFolderIsOwnerOnlyWhateverTheUmask()
{
    TempTree tree;
    FakeEnvironment environment;
    environment.tempFolder = tree.root();
    // With umask 0277 a plain mkdir would give at most 0500. Getting 0700 shows the mode is set
    // explicitly. The old umask comes back right after the call, before any check can return
    // early.
    const mode_t before = ::umask(0277);
    const Expected<WorkFolder> folder = resolveWorkFolder(environment);
    ::umask(before);

    QVERIFY(folder);
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(folder->path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    // Asked again, the same folder serves.
    QCOMPARE(resolveWorkFolder(environment)->path, folder->path);
}

void TestToolKit::workFolderIsOnDiskInTheCacheFolder_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=relative folder
    QTest::addColumn<bool>("cacheTaken");       // a file sits where the folder goes
    QTest::addColumn<QString>("expected");      // relative; "tmp" the temporary folder's
    // XDG_CACHE_HOME is preferred over HOME's .cache.
    QTest::newRow("XDG_CACHE_HOME")
        << QStringList{"XDG_CACHE_HOME=xdg", "HOME=home"} << false << "xdg/velloran";
    QTest::newRow("the home folder's .cache, made when missing")
        << QStringList{"HOME=home"} << false << "home/.cache/velloran";
    QTest::newRow("a private TEMP comes first")
        << QStringList{"TEMP=temp", "HOME=home"} << false << "temp/velloran";
    // A file at home/.cache/velloran blocks the cache folder, so the fallback
    // "<tmp>/velloran-<uid>" is used.
    QTest::newRow("the cache folder's name taken: the temporary folder")
        << QStringList{"HOME=home"} << true << "tmp";
}

void TestToolKit::workFolderIsOnDiskInTheCacheFolder()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, cacheTaken);
    QFETCH(QString, expected);
    TempTree tree;
    FakeEnvironment environment;
    environment.tempFolder = tree.folder(QStringLiteral("tmp"));
    // Each value becomes an existing absolute folder in the tree, named by the text after '='.
    for (const QString& variable : variables)
        environment.variables.insert(variable.section(u'=', 0, 0),
                                     tree.folder(variable.section(u'=', 1)));
    ::chmod(QFile::encodeName(tree.path(QStringLiteral("temp"))).constData(), 0700);
    if (cacheTaken)
        tree.file(QStringLiteral("home/.cache/velloran"), "not a folder");

    const Expected<WorkFolder> folder = resolveWorkFolder(environment);
    const QString path =
        expected == u"tmp"
            ? environment.tempFolder + QStringLiteral("/velloran-") + QString::number(::geteuid())
            : tree.path(expected);
    QCOMPARE(folder->path, path);
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // The chosen folder is 0700 whichever of TEMP, the cache or the fallback it came from.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
}

void TestToolKit::noWorkFolderUnderAFolderOthersMayChange_data()
{
    // The cache folder is "<above>/cache", reached through "<link>" when one is
    // given: "link" names a link beside "above" that leads to it.
    QTest::addColumn<QString>("above"); // how "above" is made
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("unsafe"); // the folder named as unsafe; empty when safe
    QTest::addColumn<QString>("why");

    const QString changed = QStringLiteral("above it may be changed by other users");
    QTest::newRow("private") << "dir 755" << false << QString() << QString();
    // A sticky folder above the cache is accepted, unlike a sticky TEMP.
    QTest::newRow("sticky like /tmp") << "dir 1777" << false << QString() << QString();
    QTest::newRow("writable by all") << "dir 777" << false << "above" << changed;
    QTest::newRow("writable by the group") << "dir 775" << false << "above" << changed;
    // The link does not hide the resolved folder's modes; the refusal still names "above".
    QTest::newRow("writable by all, behind a link") << "dir 777" << true << "above" << changed;
    QTest::newRow("private, behind a link") << "dir 755" << true << QString() << QString();
    if (::geteuid() == 0)
        QTest::newRow("another user's") << "foreign" << false << "above"
                                        << "above it belongs to another user";
}

void TestToolKit::noWorkFolderUnderAFolderOthersMayChange()
{
    QFETCH(QString, above);
    QFETCH(bool, throughLink);
    QFETCH(QString, unsafe);
    QFETCH(QString, why);
    TempTree tree;
    const QString abovePath = tree.path(QStringLiteral("above"));
    make(tree, abovePath, above);
    // Through a link the cache path goes by "link", so the message's first path is the link form,
    // while the unsafe folder is "above" itself.
    const QString cache = throughLink ? tree.path(QStringLiteral("link/cache"))
                                      : abovePath + QStringLiteral("/cache");
    if (throughLink)
        QVERIFY(QFile::link(abovePath, tree.path(QStringLiteral("link"))));
    // A TEMP under the same folder is passed over as well.
    const QString temp = abovePath + QStringLiteral("/temp");
    make(tree, temp, QStringLiteral("dir 700"));

    FakeEnvironment environment;
    environment.variables.insert(QStringLiteral("TEMP"), temp);
    environment.variables.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.tempFolder = tree.folder(QStringLiteral("tmp"));
    const QString fallback =
        environment.tempFolder + QStringLiteral("/velloran-") + QString::number(::geteuid());
    const Expected<WorkFolder> folder = resolveWorkFolder(environment);
    if (unsafe.isEmpty()) {
        // When safe, TEMP wins over the cache.
        QCOMPARE(folder->path, temp + "/velloran");
        return;
    }
    QCOMPARE(folder->path, fallback);

    // With no other folder to go to, the refusal names the folder and why.
    environment.tempFolder = tree.path(QStringLiteral("gone"));
    const Expected<WorkFolder> none = resolveWorkFolder(environment);
    QVERIFY(!none);
    // For "writable by all" this reads "<tree>/above/cache/velloran" cannot be used because
    // "<tree>/above" followed by the reason.
    const QString expected = QStringLiteral("\"%1/velloran\" cannot be used because \"%2\" %3")
                                 .arg(cache, tree.path(unsafe), why);
    // The actual text is printed when it does not contain the expected sentence.
    QVERIFY2(none.error().text().contains(expected), qPrintable(none.error().text()));
}

// Runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestToolKit)
#include "tst_toolkit.moc"
