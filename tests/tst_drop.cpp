/*
 * Tests dropping files onto the main window's file list, as a drag from a file manager would. Each
 * test function gets a freshly cleared settings file and a started window from init, and cleanup
 * destroys that window before the next one. fileList wraps paths as local-file URLs in a
 * QMimeData. send builds one drag event of the chosen type aimed at the list's viewport and
 * reports whether the list accepted it. rows reads back what the list holds. Every drop goes
 * through the enter, move and drop events in that order.
 */
#include "app/Form1.h"
#include "logic/list/DropHandler.h"
#include "logic/list/FileListModel.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"
#include "support/WindowFixture.h"

#include <QMimeData>
#include <QTreeView>
#include <QtTest>

using namespace velloran;

namespace {
// Turns each relative name into its absolute path inside the tree, keeping the order, so dropped
// paths and expected rows are built the same way.
QStringList paths(const TempTree& tree, const QStringList& relatives)
{
    QStringList result;
    for (const QString& relative : relatives)
        result << tree.path(relative);
    return result;
}

// Held in a unique_ptr so the data outlives every event sent with it, since each event is given
// only a pointer to it.
std::unique_ptr<QMimeData> fileList(const QStringList& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}
} // namespace

class TestDrop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Destroying the window after each test function means the next init builds a new one on clean
    // settings.
    void cleanup() { m_fixture.reset(); }

    void drop_data();
    void drop();
    void otherDataIsRefused_data();
    void otherDataIsRefused();

private:
    // Looked up by object name on each call, so it always reaches the list inside the window made
    // by the current test's init.
    QWidget* viewport() const { return m_fixture->control<QTreeView>("ListView1")->viewport(); }
    // Sends the event to the list as a drag from the file manager would.
    template <class Event> bool send(const QMimeData& data) const
    {
        // Offers both copy and move, as a file manager's drag does, and lands on the centre of the
        // viewport.
        Event event(viewport()->rect().center(), Qt::CopyAction | Qt::MoveAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
        // The accepted flag after delivery is the list's answer: true means it takes this data.
        return event.isAccepted();
    }
    QStringList rows() const { return m_fixture->form().fileList().rows(); }

    // One settings file serves every test function; init clears it so no test sees what another
    // one saved.
    TempSettings m_settings;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestDrop::init()
{
    m_settings.clear();
    m_fixture = std::make_unique<WindowFixture>(m_settings.file());
    m_fixture->start();
}

void TestDrop::drop_data()
{
    QTest::addColumn<QStringList>("files"); // relative; "/" at the end: an empty folder
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three files in the drop's order, any type")
        << QStringList{"a.mp3", "b.ogg", "c"} << QStringList{"c", "a.mp3", "b.ogg"}
        << QStringList{"c", "a.mp3", "b.ogg"};
    QTest::newRow("a missing file is taken as it is")
        << QStringList{} << QStringList{"gone.ogg"} << QStringList{"gone.ogg"};
    QTest::newRow("folder: every type, tilde names left out")
        << QStringList{"F/a.ogg", "F/~a.ogg", "F/b.txt"} << QStringList{"F"}
        << QStringList{"F/a.ogg", "F/b.txt"};
    QTest::newRow("folder with its separator")
        << QStringList{"F/a.ogg"} << QStringList{"F/"} << QStringList{"F/a.ogg"};
    // The folder's scan and the file dropped on its own both add b.ogg, so the duplicate row is
    // kept rather than merged.
    QTest::newRow("folder and one of its files")
        << QStringList{"F/a.ogg", "F/b.ogg"} << QStringList{"F", "F/b.ogg"}
        << QStringList{"F/a.ogg", "F/b.ogg", "F/b.ogg"};
    QTest::newRow("empty folder") << QStringList{"E/"} << QStringList{"E"} << QStringList{};
    QTest::newRow("a dot-folder is scanned like any other")
        << QStringList{".hidden-music/a.ogg", ".hidden-music/S/b.ogg"}
        << QStringList{".hidden-music"}
        << QStringList{".hidden-music/a.ogg", ".hidden-music/S/b.ogg"};
    // Within a dropped folder, its own files come before those of its subfolders, and subfolders
    // are taken by name and depth. Here F/a.ogg comes first, then R and S at the next level, then
    // S/T, and G follows F in drop order.
    QTest::newRow("two folders, each tree breadth-first")
        << QStringList{"F/S/T/t.ogg", "F/S/s.ogg", "F/a.ogg", "F/R/r.ogg", "G/g.ogg"}
        << QStringList{"F", "G"}
        << QStringList{"F/a.ogg", "F/R/r.ogg", "F/S/s.ogg", "F/S/T/t.ogg", "G/g.ogg"};
}

void TestDrop::drop()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    TempTree tree;
    for (const QString& file : files)
        file.endsWith(u'/') ? tree.folder(file) : tree.file(file);
    // A row that is already there before the drop shows that dropped rows are appended after it
    // and do not replace the list.
    m_fixture->form().fileList().append("/earlier.ogg");

    const auto data = fileList(paths(tree, dropped));
    QVERIFY(viewport()->acceptDrops());
    QVERIFY(send<QDragEnterEvent>(*data));
    QVERIFY(send<QDragMoveEvent>(*data));
    QVERIFY(send<QDropEvent>(*data));
    // The rows come once the drop has returned to its source.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(rows(), QStringList{"/earlier.ogg"} + paths(tree, expected));
    // No message box appears, even for the dropped file that does not exist.
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestDrop::otherDataIsRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain text") << "text/plain" << QByteArray("/tmp/a.ogg");
    QTest::newRow("image") << "image/png" << QByteArray("\x89PNG");
    QTest::newRow("web address") << "text/uri-list" << QByteArray("https://example.org/a.ogg\r\n");
    // One URL that is not a local file makes the whole list refused, even though it also holds a
    // local file.
    QTest::newRow("a file and a web address")
        << "text/uri-list" << QByteArray("file:///tmp/a.ogg\r\nhttps://example.org/b.ogg\r\n");
}

void TestDrop::otherDataIsRefused()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QMimeData data;
    data.setData(format, content);
    // droppedFilePaths finds nothing in data like this, and each of the three events is then
    // refused, so no row is added.
    QVERIFY(droppedFilePaths(&data).isEmpty());
    QVERIFY(!send<QDragEnterEvent>(data));
    QVERIFY(!send<QDragMoveEvent>(data));
    QVERIFY(!send<QDropEvent>(data));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rows(), QStringList{});
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
