/*
 * Checks the list edits against a fake window host. Removing the selected row and clearing the
 * list are refused while the host shows the hourglass pointer. A dragged row trades places with
 * the row it lands on. rowToReveal picks which neighbour of a target row to bring into view for a
 * given pointer height. Each check builds its own list and host, so nothing carries from one row
 * to the next.
 */
#include "logic/list/RowEditing.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"

#include <QtTest>

using namespace velloran;

// Removing, clearing and moving rows, over the list and a plain window host.
class TestRowEditing final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removeSelectedRow_data();
    void removeSelectedRow();
    void clearListIsRefusedUnderTheHourglass();
    void moveDraggedRow();
    void rowToReveal_data();
    void rowToReveal();
};

void TestRowEditing::removeSelectedRow_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("expected");
    // Rows count from 1: selecting 2 removes "/b", while 0 stands for no selection and removes
    // nothing.
    QTest::newRow("the selected row") << 2 << false << QStringList{"/a", "/c"};
    QTest::newRow("no selection") << 0 << false << QStringList{"/a", "/b", "/c"};
    // Same selection as the first row, so the hourglass alone is what blocks the removal.
    QTest::newRow("a run holds the hourglass") << 2 << true << QStringList{"/a", "/b", "/c"};
}

void TestRowEditing::removeSelectedRow()
{
    QFETCH(int, selected);
    QFETCH(bool, busy);
    QFETCH(QStringList, expected);
    FakeWindowHost host;
    host.list.appendRows({"/a", "/b", "/c"});
    if (busy)
        host.signs.SetMousePointer(PointerShape::Hourglass);
    velloran::removeSelectedRow(host, selected);
    QCOMPARE(host.list.rows(), expected);
}

void TestRowEditing::clearListIsRefusedUnderTheHourglass()
{
    ScriptedUserInterface ui;
    FakeWindowHost host;
    host.list.appendRows({"/a", "/b"});
    host.signs.SetMousePointer(PointerShape::Hourglass);
    // The call made under the hourglass must leave both rows. The call made with the default
    // pointer empties the list. Neither call may show a box.
    velloran::clearList(ui, host);
    QCOMPARE(host.list.count(), 2);
    host.signs.SetMousePointer(PointerShape::Default);
    velloran::clearList(ui, host);
    QCOMPARE(host.list.count(), 0);
    QVERIFY(ui.boxes.isEmpty());
}

void TestRowEditing::moveDraggedRow()
{
    FileListModel list;
    list.appendRows({"/a", "/b", "/a"});
    // Dragging row 1 onto row 2 swaps "/a" and "/b" and reports a move by returning true.
    QVERIFY(velloran::moveDraggedRow(list, 1, 2));
    QCOMPARE(list.rows(), (QStringList{"/b", "/a", "/a"}));
    // Rows with the same text do not trade places.
    QVERIFY(!velloran::moveDraggedRow(list, 2, 3));
    QCOMPARE(list.rows(), (QStringList{"/b", "/a", "/a"}));
}

void TestRowEditing::rowToReveal_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("reveal");
    // 10 rows of 20 pixels in a view 100 high.
    QTest::newRow("top edge: the row above") << 5 << 10 << 4;
    QTest::newRow("top edge of the first row") << 1 << 10 << 0;
    // At y 95, near the bottom edge, the row after the target is revealed, unless the target is
    // row 10, the last.
    QTest::newRow("bottom edge: the row below") << 5 << 95 << 6;
    QTest::newRow("bottom edge of the last row") << 10 << 95 << 0;
    QTest::newRow("middle") << 5 << 50 << 0;
}

void TestRowEditing::rowToReveal()
{
    QFETCH(int, target);
    QFETCH(int, y);
    QFETCH(int, reveal);
    QCOMPARE(velloran::rowToReveal(target, 10, y, 20, 100), reveal);
}

QTEST_GUILESS_MAIN(TestRowEditing)
#include "tst_row_editing.moc"
