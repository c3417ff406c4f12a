/*
 * Exercises the add-folder command: each test builds a temporary folder tree on disk, scripts the
 * extension and folder answers, runs velloran::addFolder against a fake window host and a
 * temporary settings store, and checks the appended rows, the stored settings, the pointer shapes
 * and any message boxes. Expected rows are absolute paths in scan order, so the comparisons also
 * pin down the order. FailingListings::fault is a static hook that sees each folder as it is
 * listed; a nonzero errno returned from it makes that listing fail. init resets the hook and the
 * settings before every test and data row, so no state leaks between them.
 */
#include "logic/list/AddFolder.h"
#include "logic/list/FileListModel.h"
#include "logic/list/RowEditing.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Listings.h"
#include "support/FailingListings.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QtTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace velloran;

namespace {
// Exact prompt text the command must show, including the two carriage returns;
// emptyExtensionEndsTheCommand compares it verbatim, so a wording change in the command must be
// mirrored here.
const QString kExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                   "doc for all doc files, etc.)");

// Keeps the given order, so comparisons with the command's rows stay order-sensitive.
QStringList paths(const TempTree& tree, const QStringList& relatives)
{
    QStringList result;
    for (const QString& relative : relatives)
        result << tree.path(relative);
    return result;
}

// Makes a folder from raw bytes: names that are not valid UTF-8 cannot be
// written as a QString.
QByteArray makeRawFolder(const QString& parent, const QByteArray& name)
{
    // The path is joined as bytes so invalid sequences reach mkdir unchanged; a failed mkdir only
    // warns, and the caller's next mkdir inside it then fails its QCOMPARE.
    const QByteArray path = QFile::encodeName(parent) + '/' + name;
    if (::mkdir(path.constData(), 0755) != 0)
        qWarning("cannot make %s", path.constData());
    return path;
}
} // namespace

class TestFolderScan final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a stored Extension or LastFolder never
    // carries over into the next case.
    void init()
    {
        m_settings.clear();
        FailingListings::fault = {};
    }

    void hasUnsafeCharacters_data();
    void hasUnsafeCharacters();
    void scan_data();
    void scan();
    void unsafeFolderNamesAreSkippedWithTheirTree();
    void pathLimit_data();
    void pathLimit();
    void linksAndSpecialFiles_data();
    void linksAndSpecialFiles();
    void nameThatIsNotUtf8IsSkipped();
    void scanDuringARunKeepsItsHourglass();
    void unreadableSubfolder_data();
    void unreadableSubfolder();
    void unreadableSubfolderByPermission();
    void emptyExtensionEndsTheCommand_data();
    void emptyExtensionEndsTheCommand();
    void cancelledFolderKeepsTheExtension();
    void lastFolderIsTheNextStart();
    void pointerIsBusyDuringTheScan();
    void runningTwiceAppendsTwice();

private:
    // Runs the add-folder command with the scripted answers.
    QStringList addFolder(const QString& extension, const QString& folder,
                          QList<PointerShape>* pointer = nullptr);

    // Declared before m_store, so the settings file exists when m_store is built from it.
    TempSettings m_settings;
    SettingsStore m_store{m_settings.file()};
    ScriptedUserInterface m_ui;
    FakeEnvironment m_env;
};

QStringList TestFolderScan::addFolder(const QString& extension, const QString& folder,
                                      QList<PointerShape>* pointer)
{
    // A fresh interface drops the prompts, starts and boxes recorded by earlier calls, so checks
    // after a call see only that call.
    m_ui = ScriptedUserInterface();
    m_ui.inputAnswers << extension;
    m_ui.folderAnswers << folder;
    // A new host per call means the returned rows come only from this run; tests that need rows to
    // accumulate build their own host.
    FakeWindowHost host;
    velloran::addFolder(m_ui, m_store, m_env, host);
    if (pointer)
        *pointer = host.pointers;
    return host.list.rows();
}

void TestFolderScan::hasUnsafeCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsafe");
    // Empty, space, tilde, non-ASCII letters and the no-break space are allowed; the unsafe rows
    // sit on range edges: controls 1 and 31, delete 127, C1 128 and 159, plus '?' and the
    // replacement character.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plain") << "Music 2021" << false;
    QTest::newRow("space and tilde") << " ~" << false;
    QTest::newRow("other scripts") << QStringLiteral("Müsik 日本 ç") << false;
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << false;
    QTest::newRow("question mark") << "a?b" << true;
    QTest::newRow("control 1") << QStringLiteral("a\u0001") << true;
    QTest::newRow("control 31") << QStringLiteral("\u001f") << true;
    QTest::newRow("delete 127") << QStringLiteral("x\u007f") << true;
    QTest::newRow("C1 128") << QStringLiteral("\u0080") << true;
    QTest::newRow("C1 159") << QStringLiteral("\u009f") << true;
    QTest::newRow("undecodable") << QStringLiteral("bad\ufffd") << true;
}

void TestFolderScan::hasUnsafeCharacters()
{
    QFETCH(QString, name);
    QTEST(HasUnsafeCharacters(name), "unsafe");
}

void TestFolderScan::scan_data()
{
    QTest::addColumn<QStringList>("files");    // relative; "/" at the end: an empty folder
    QTest::addColumn<QStringList>("readOnly"); // files the owner may not write
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("expected");

    // The tilde-prefixed file is dropped while the tree is walked A, then A/B, then A/B/C.
    QTest::newRow("breadth-first, tilde names left out")
        << QStringList{"A/1.ogg", "A/~x.ogg", "A/B/2.ogg", "A/B/C/3.ogg"} << QStringList{} << "ogg"
        << QStringList{"A/1.ogg", "A/B/2.ogg", "A/B/C/3.ogg"};
    // Breadth-first: b and c at depth two come before d at depth three, although D lies under B.
    QTest::newRow("a whole level before the next")
        << QStringList{"A/B/D/d.ogg", "A/B/b.ogg", "A/C/c.ogg"} << QStringList{} << "ogg"
        << QStringList{"A/B/b.ogg", "A/C/c.ogg", "A/B/D/d.ogg"};
    // Case-insensitive order gives a, b, C; the empty folders x and Y add nothing.
    QTest::newRow("listing order ignores letter case")
        << QStringList{"A/b.ogg", "A/C.OGG", "A/a.Ogg", "A/x/", "A/Y/"} << QStringList{} << "ogg"
        << QStringList{"A/a.Ogg", "A/b.ogg", "A/C.OGG"};
    // A writable dot-file is skipped and a read-only one kept, while the dot-folder .h is still
    // descended.
    QTest::newRow("writable dot-file left out, read-only one added, dot-folder scanned")
        << QStringList{"A/.w.ogg", "A/.r.ogg", "A/.h/h.ogg"} << QStringList{"A/.r.ogg"} << "ogg"
        << QStringList{"A/.r.ogg", "A/.h/h.ogg"};
    // The star takes files without a dot too, but the tilde rule still drops ~t.
    QTest::newRow("star adds every file, also without extension")
        << QStringList{"A/a.ogg", "A/b.txt", "A/noext", "A/S/c.mp3", "A/S/~t"} << QStringList{}
        << "*" << QStringList{"A/a.ogg", "A/b.txt", "A/noext", "A/S/c.mp3"};
    // The match is on the last suffix in any case: d.txt.bak and the dotless name txt are left
    // out.
    QTest::newRow("txt in any letter case, nothing else")
        << QStringList{"A/a.txt", "A/B.TXT", "A/c.ogg", "A/d.txt.bak", "A/txt"} << QStringList{}
        << "txt" << QStringList{"A/a.txt", "A/B.TXT"};
    QTest::newRow("empty tree") << QStringList{"A/E/"} << QStringList{} << "ogg" << QStringList{};
}

void TestFolderScan::scan()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, readOnly);
    QFETCH(QString, extension);
    QFETCH(QStringList, expected);
    TempTree tree;
    for (const QString& file : files)
        file.endsWith(u'/') ? tree.folder(file) : tree.file(file);
    for (const QString& file : readOnly)
        QFile::setPermissions(tree.path(file), QFile::ReadOwner | QFile::ReadGroup);

    QCOMPARE(addFolder(extension, tree.path("A")), paths(tree, expected));
    // No row shows a message box, so an empty result is silent.
    QCOMPARE(m_ui.boxes.size(), 0);
}

void TestFolderScan::unsafeFolderNamesAreSkippedWithTheirTree()
{
    TempTree tree;
    tree.file("A/a.ogg");
    tree.file("A/ü 日本/u.ogg");
    QList<QByteArray> made;
    // QTemporaryDir cannot remove what a QString cannot name.
    const auto cleanUp = qScopeGuard([&] {
        for (const QByteArray& folder : std::as_const(made)) {
            ::unlink(QByteArray(folder + "/deeper/x.ogg").constData());
            ::rmdir(QByteArray(folder + "/deeper").constData());
            ::rmdir(folder.constData());
        }
    });
    // Each name falls in one unsafe class of hasUnsafeCharacters: undecodable bytes, a control
    // character, a C1 character and a question mark.
    for (const QByteArray& name : {QByteArray("bad\xff"), QByteArray("ctl\x01"),
                                   QByteArray("c1\xc2\x85"), QByteArray("why?")}) {
        const QByteArray folder = makeRawFolder(tree.path("A"), name);
        made << folder;
        // A file two levels down shows that the whole subtree is skipped, not just the folder's
        // own files.
        QCOMPARE(::mkdir(QByteArray(folder + "/deeper").constData(), 0755), 0);
        const int fd = ::creat(QByteArray(folder + "/deeper/x.ogg").constData(), 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    // The safe non-ASCII folder is still scanned, so only the unsafe names are dropped.
    QCOMPARE(addFolder("ogg", tree.path("A")), paths(tree, {"A/a.ogg", "A/ü 日本/u.ogg"}));
}

void TestFolderScan::pathLimit_data()
{
    QTest::addColumn<int>("deepest");
    QTest::newRow("259 characters: still read") << 259;
    QTest::newRow("260 characters: not read") << 260;
}

void TestFolderScan::pathLimit()
{
    QFETCH(int, deepest);
    TempTree tree;
    // A folder whose path with its separator is `deepest` long, and one below it.
    const QString top = tree.path("A/");
    // Example: if top is "/tmp/q/A/" (9 characters) and deepest is 259, the name has 249
    // characters and top + name + '/' is 9 + 249 + 1 = 259.
    const QString name(deepest - top.size() - 1, u'n');
    tree.file("A/x.ogg");
    tree.file("A/" + name + "/f.ogg");
    tree.file("A/" + name + "/D/d.ogg");
    // Guards the arithmetic: the test means nothing if the path length is not exactly the bound.
    QCOMPARE((top + name + '/').size(), deepest);
    // Folders whose path reaches 260 characters are listed, not descended.
    QStringList expected{"A/x.ogg", "A/" + name + "/f.ogg"};
    // At 260 the long folder's own f.ogg is still listed, but its subfolder D is not entered.
    if (deepest < 260)
        expected << "A/" + name + "/D/d.ogg";
    QCOMPARE(addFolder("ogg", tree.path("A")), paths(tree, expected));
}

void TestFolderScan::linksAndSpecialFiles_data()
{
    QTest::addColumn<QStringList>("links");   // "name=target", relative to A
    QTest::addColumn<QStringList>("special"); // "fifo" or "socket" names in A
    QTest::addColumn<QStringList>("expected");
    // Links to the folder itself or to an ancestor must not repeat or loop, two links to B yield
    // b.ogg once, and pipes and sockets are dropped even under an .ogg name.
    QTest::newRow("two links to the folder itself")
        << QStringList{"l1=.", "l2=."} << QStringList{} << QStringList{"A/a.ogg", "A/B/b.ogg"};
    QTest::newRow("a link to an ancestor")
        << QStringList{"B/up=.."} << QStringList{} << QStringList{"A/a.ogg", "A/B/b.ogg"};
    QTest::newRow("two links to one folder: scanned once")
        << QStringList{"one=B", "two=B"} << QStringList{} << QStringList{"A/a.ogg", "A/B/b.ogg"};
    QTest::newRow("a named pipe and a socket are no files")
        << QStringList{} << QStringList{"fifo", "socket"} << QStringList{"A/a.ogg", "A/B/b.ogg"};
    QTest::newRow("a link to a named pipe is none either")
        << QStringList{"song.ogg=fifo.ogg"} << QStringList{"fifo"}
        << QStringList{"A/a.ogg", "A/B/b.ogg"};
}

void TestFolderScan::linksAndSpecialFiles()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, special);
    QFETCH(QStringList, expected);
    TempTree tree;
    tree.file("A/a.ogg");
    tree.file("A/B/b.ogg");
    for (const QString& link : links) {
        const QString at = tree.path("A/" + link.section('=', 0, 0));
        // QFile::link takes the target first; a relative target is resolved from the link's own
        // folder.
        QVERIFY(QFile::link(link.section('=', 1), at));
    }
    for (const QString& kind : special) {
        // The .ogg suffix makes sure only the file type, not the extension, excludes these
        // entries.
        const QByteArray path = QFile::encodeName(tree.path("A/" + kind + ".ogg"));
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            // Binding creates the socket node on disk; closing the descriptor leaves that node in
            // place.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
    }
    // The star extension leaves only file type and links to decide what is added.
    QCOMPARE(addFolder("*", tree.path("A")), paths(tree, expected));
    QVERIFY(m_ui.boxes.isEmpty());
}

void TestFolderScan::nameThatIsNotUtf8IsSkipped()
{
    TempTree tree;
    tree.file("A/a.ogg");
    const QByteArray raw = QFile::encodeName(tree.path("A/")) + "bad\xff.ogg";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The undecodable name is skipped without a message box.
    QCOMPARE(addFolder("ogg", tree.path("A")), paths(tree, {"A/a.ogg"}));
    QVERIFY(m_ui.boxes.isEmpty());
}

void TestFolderScan::scanDuringARunKeepsItsHourglass()
{
    TempTree tree;
    tree.file("A/a.ogg");
    m_ui = ScriptedUserInterface();
    m_ui.inputAnswers << "ogg";
    m_ui.folderAnswers << tree.path("A");
    FakeWindowHost host;
    // The host is set up as during a run: a row already listed and the hourglass showing.
    host.list << "/running.ogg";
    host.signs.SetMousePointer(PointerShape::Hourglass);
    velloran::addFolder(m_ui, m_store, m_env, host);
    // The scan must not reset the pointer to the default when it was an hourglass before.
    QCOMPARE(host.signs.MousePointer(), PointerShape::Hourglass);
    // So the list commands still refuse to act under the run.
    velloran::clearList(m_ui, host);
    // Both rows survive clearList, and the new row is appended after the existing one.
    QCOMPARE(host.list.rows(), (QStringList{"/running.ogg", tree.path("A/a.ogg")}));
}

void TestFolderScan::unreadableSubfolder_data()
{
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("expected");
    const QStringList others{"A/a.ogg", "A/C/c.ogg", "A/D/d.ogg"};
    // Access and not-found errors drop B with everything under it; another error on B's first
    // listing keeps b.ogg but loses E; an unreadable chosen folder gives nothing; no row shows a
    // box.
    QTest::newRow("permission denied: folder dropped") << "A/B" << EACCES << others;
    QTest::newRow("path not found: folder dropped") << "A/B" << ENOENT << others;
    QTest::newRow("other error: own files kept, nothing below")
        << "A/B" << EIO << QStringList{"A/a.ogg", "A/B/b.ogg", "A/C/c.ogg", "A/D/d.ogg"};
    QTest::newRow("chosen folder unreadable") << "A" << EACCES << QStringList{};
}

void TestFolderScan::unreadableSubfolder()
{
    QFETCH(QString, unreadable);
    QFETCH(int, error);
    QFETCH(QStringList, expected);
    TempTree tree;
    for (const char* file : {"A/a.ogg", "A/B/b.ogg", "A/B/E/e.ogg", "A/C/c.ogg", "A/D/d.ogg"})
        tree.file(QLatin1String(file));
    // The first listing of the folder is the one of its subfolders; its files
    // are listed later.
    const QString target = tree.path(unreadable);
    bool failed = false;
    FailingListings::fault = [&](const QString& folder) {
        // std::exchange returns the old flag and sets it: the first listing of target returns
        // false, so it fails with error; the second returns true, so it succeeds.
        return folder == target && !std::exchange(failed, true) ? error : 0;
    };

    QCOMPARE(addFolder("ogg", tree.path("A")), paths(tree, expected));
    QCOMPARE(m_ui.boxes.size(), 0);
}

void TestFolderScan::unreadableSubfolderByPermission()
{
    // Permission bits do not stop root, so the lock below would have no effect.
    if (::geteuid() == 0)
        QSKIP("permissions do not deny reading to root");
    TempTree tree;
    for (const char* file : {"A/a.ogg", "A/B/b.ogg", "A/B/E/e.ogg", "A/C/c.ogg"})
        tree.file(QLatin1String(file));
    const QByteArray locked = QFile::encodeName(tree.path("A/B"));
    ::chmod(locked.constData(), 0);
    const QStringList rows = addFolder("ogg", tree.path("A"));
    ::chmod(locked.constData(), 0755);
    // A real permission error behaves like the injected EACCES: B and its subfolder E are both
    // dropped.
    QCOMPARE(rows, paths(tree, {"A/a.ogg", "A/C/c.ogg"}));
    QCOMPARE(m_ui.boxes.size(), 0);
}

void TestFolderScan::emptyExtensionEndsTheCommand_data()
{
    QTest::addColumn<QStringList>("answers");
    // A row with no scripted answer and a row answering an empty string must both end the command
    // right after the extension prompt.
    QTest::newRow("cancelled") << QStringList{};
    QTest::newRow("confirmed empty") << QStringList{QString()};
}

void TestFolderScan::emptyExtensionEndsTheCommand()
{
    QFETCH(QStringList, answers);
    m_ui = ScriptedUserInterface();
    m_ui.inputAnswers = answers;
    FakeWindowHost host;
    velloran::addFolder(m_ui, m_store, m_env, host);

    QCOMPARE(m_ui.inputPrompts, QStringList{kExtensionPrompt});
    // With no stored extension, since init cleared the settings, the prompt offers ogg.
    QCOMPARE(m_ui.inputDefaults, QStringList{"ogg"});
    QVERIFY(m_ui.folderPrompts.isEmpty());
    // The "unset" fallback proves neither setting was written.
    QCOMPARE(m_store.read("Extension", "unset"), QStringLiteral("unset"));
    QCOMPARE(m_store.read("LastFolder", "unset"), QStringLiteral("unset"));
    QCOMPARE(host.list.count(), 0);
    // The pointer is never touched when the command ends this early.
    QVERIFY(host.pointers.isEmpty());
    QVERIFY(m_ui.boxes.isEmpty());
}

void TestFolderScan::cancelledFolderKeepsTheExtension()
{
    QList<PointerShape> pointer;
    // An empty folder answer ends the command after the extension is already stored, but before
    // LastFolder is stored or the pointer changes.
    QCOMPARE(addFolder("mp3", QString(), &pointer), QStringList{});
    QCOMPARE(m_ui.folderPrompts, QStringList{"Please select folder:"});
    QCOMPARE(m_store.read("Extension"), QStringLiteral("mp3"));
    QCOMPARE(m_store.read("LastFolder", "unset"), QStringLiteral("unset"));
    QVERIFY(pointer.isEmpty());

    // Both answers empty here; this call only checks that the stored mp3 is now the prompt's
    // default.
    addFolder(QString(), QString());
    QCOMPARE(m_ui.inputDefaults, QStringList{"mp3"});
}

void TestFolderScan::lastFolderIsTheNextStart()
{
    TempTree tree;
    tree.file("A/a.ogg");
    tree.file("Z/z.ogg");
    addFolder("ogg", tree.path("A"));
    // Nothing is stored at first, so the folder dialog starts from an empty path.
    QCOMPARE(m_ui.folderStarts, QStringList{QString()});
    QCOMPARE(m_store.read("LastFolder"), tree.path("A"));

    // The second run starts at A, lists only Z, and then stores Z.
    QCOMPARE(addFolder("ogg", tree.path("Z")), QStringList{tree.path("Z/z.ogg")});
    QCOMPARE(m_ui.folderStarts, QStringList{tree.path("A")});
    QCOMPARE(m_store.read("LastFolder"), tree.path("Z"));
}

void TestFolderScan::pointerIsBusyDuringTheScan()
{
    TempTree tree;
    tree.file("A/B/b.ogg");
    m_ui = ScriptedUserInterface();
    m_ui.inputAnswers << "ogg";
    m_ui.folderAnswers << tree.path("A");
    FakeWindowHost host;
    QList<PointerShape> pointerWhileReading;
    QStringList listed;
    // Used as an observer: records the pointer the first time each folder is listed and returns 0,
    // so no listing fails; A and B give two entries.
    FailingListings::fault = [&](const QString& folder) {
        if (!listed.contains(folder)) {
            listed << folder;
            pointerWhileReading << host.signs.MousePointer();
        }
        return 0;
    };
    velloran::addFolder(m_ui, m_store, m_env, host);
    QCOMPARE(host.list.rows(), QStringList{tree.path("A/B/b.ogg")});
    // The pointer is set exactly twice, hourglass before the scan and default after it.
    QCOMPARE(host.pointers, (QList<PointerShape>{PointerShape::Hourglass, PointerShape::Default}));
    QCOMPARE(pointerWhileReading,
             (QList<PointerShape>{PointerShape::Hourglass, PointerShape::Hourglass}));
}

void TestFolderScan::runningTwiceAppendsTwice()
{
    TempTree tree;
    tree.file("A/a.ogg");
    tree.file("A/B/b.ogg");
    m_ui = ScriptedUserInterface();
    // m_ui is not reset between the two runs, so each run takes the next scripted answer in order.
    m_ui.inputAnswers << "ogg"
                      << "ogg";
    m_ui.folderAnswers << tree.path("A") << tree.path("A");
    FakeWindowHost host;
    velloran::addFolder(m_ui, m_store, m_env, host);
    velloran::addFolder(m_ui, m_store, m_env, host);
    // Rows from the second run are appended with no de-duplication against the first.
    QCOMPARE(host.list.rows(), paths(tree, {"A/a.ogg", "A/B/b.ogg", "A/a.ogg", "A/B/b.ogg"}));
}

// A main without a GUI application, since the fakes stand in for every window.
QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
