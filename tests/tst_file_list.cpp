/*
 * Tests the file list at two levels: FileListModel on its own (appending, replacing, removing,
 * lookup through ListContainsItem, accessibility roles), and the list view inside Form1, driven by
 * synthetic keys and mouse events sent to its viewport. Before each test function, init clears the
 * temporary settings and builds a new WindowFixture over them; cleanup destroys it, so no window,
 * selection or drag state carries from one data row into the next. The helpers take the same
 * 1-based row numbers as the model's text, setText and remove, and turn them into the model's
 * 0-based indexes. Drag tests press, send moves with the button held, release, and then compare
 * the rows' texts.
 */
#include "app/Form1.h"
#include "logic/list/FileListModel.h"
#include "platform/RuntimeError.h"
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

using namespace velloran;

using Rows = QStringList;

class TestFileList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Dropping the fixture destroys the window, so the next row's init starts from a window that
    // has never been shown.
    void cleanup() { m_fixture.reset(); }

    void modelOperations();
    void listContainsItem_data();
    void listContainsItem();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();
    void rowsAsAScreenReaderSaysThem_data();
    void rowsAsAScreenReaderSaysThem();

    void columnAndHint();
    void removeSelectedRow_data();
    void removeSelectedRow();
    void clearList_data();
    void clearList();
    void moveRowByDragging_data();
    void moveRowByDragging();
    void releaseEndsTheMove();
    void staleDragItemChangesNothing_data();
    void staleDragItemChangesNothing();
    void moveScrollsNearTheEdges();
    void dragPointer_data();
    void dragPointer();

private:
    // The window is started first and only then filled, so the rows arrive as they would once the
    // program runs.
    Form1& startWith(const Rows& rows);
    QTreeView* view() const { return m_fixture->control<QTreeView>("ListView1"); }
    QWidget* viewport() const { return view()->viewport(); }
    // Takes a 1-based row and gives the centre of its rectangle in viewport coordinates, the
    // coordinates press, moveTo and release use.
    QPoint rowCentre(int row) const;
    void press(const QPoint& at) const;
    void moveTo(const QPoint& at, Qt::MouseButtons held) const;
    void release(const QPoint& at) const;
    void selectRow(int row) const;
    Rows rows() const { return m_fixture->form().fileList().rows(); }

    TempSettings m_settings;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestFileList::init()
{
    m_settings.clear();
    m_fixture = std::make_unique<WindowFixture>(m_settings.file());
}

Form1& TestFileList::startWith(const Rows& rows)
{
    Form1& window = m_fixture->start();
    window.fileList().appendRows(rows);
    return window;
}

QPoint TestFileList::rowCentre(int row) const
{
    return view()->visualRect(m_fixture->form().fileList().index(row - 1)).center();
}

void TestFileList::press(const QPoint& at) const
{
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestFileList::moveTo(const QPoint& at, Qt::MouseButtons held) const
{
    // QTest::mouseMove carries no buttons.
    QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, held,
                     Qt::NoModifier);
    // sendEvent delivers the move at once, so the view has acted on it before the caller's next
    // check.
    QCoreApplication::sendEvent(viewport(), &move);
}

void TestFileList::release(const QPoint& at) const
{
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestFileList::selectRow(int row) const
{
    // ClearAndSelect makes the row both the current row and the only selected one, as a click
    // would.
    view()->selectionModel()->setCurrentIndex(m_fixture->form().fileList().index(row - 1),
                                              QItemSelectionModel::ClearAndSelect);
}

void TestFileList::modelOperations()
{
    FileListModel list;
    // The spy counts insert notifications; the batch append must announce its rows in one signal,
    // not one per row.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.append(QStringLiteral("/m/a.ogg"));
    list.appendRows(
        {QStringLiteral("/m/b.ogg"), QStringLiteral("/m/a.ogg"), QStringLiteral("/m/c.ogg")});
    // One signal for the single append and one for the batch; the batch's first and last 0-based
    // rows are 1 and 3, the three rows after the first.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 3);
    QCOMPARE(list.count(), 4);
    // Duplicates are kept: the text "/m/a.ogg" is both row 1 and row 3 in text's 1-based
    // numbering.
    QCOMPARE(list.text(1), QStringLiteral("/m/a.ogg"));
    QCOMPARE(list.text(3), QStringLiteral("/m/a.ogg"));
    // index() is 0-based, so index(1) is the second row.
    QCOMPARE(list.data(list.index(1)).toString(), QStringLiteral("/m/b.ogg"));

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.setText(2, QStringLiteral("/m/B.ogg"));
    // Replacing a text emits exactly one dataChanged.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.text(2), QStringLiteral("/m/B.ogg"));

    // Removing row 1 drops the first "/m/a.ogg"; the later duplicate stays.
    list.remove(1);
    QCOMPARE(list.rows(), (Rows{"/m/B.ogg", "/m/a.ogg", "/m/c.ogg"}));

    // With three rows left, 0, 4 and -1 all lie outside 1..3; each must throw IndexOutOfBounds and
    // leave the count at 3.
    for (int bad : {0, 4, -1}) {
        try {
            list.remove(bad);
            QFAIL(qPrintable(QStringLiteral("row %1 was accepted").arg(bad)));
        } catch (const RuntimeError& error) {
            QCOMPARE(error.number(), ErrorNumber::IndexOutOfBounds);
        }
    }
    QCOMPARE(list.count(), 3);

    list.clear();
    QCOMPARE(list.count(), 0);
    // Even for row index 0 of an emptied list the flags carry no editable bit.
    QVERIFY(!(list.flags(list.index(0)) & Qt::ItemIsEditable));
}

void TestFileList::listContainsItem_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // Lookup is by exact whole text: case, a prefix or a trailing blank all make it miss, and an
    // empty text does not match an empty list.
    const Rows two{"/m/a.ogg", "/m/Track.ogg"};
    QTest::newRow("empty list") << Rows{} << "/m/a.ogg" << false;
    QTest::newRow("empty list, empty text") << Rows{} << "" << false;
    QTest::newRow("second row exactly") << two << "/m/Track.ogg" << true;
    QTest::newRow("first row") << two << "/m/a.ogg" << true;
    QTest::newRow("other letter case") << two << "/m/track.ogg" << false;
    QTest::newRow("part of a row") << two << "/m/Track" << false;
    QTest::newRow("trailing blank") << two << "/m/a.ogg " << false;
    const Rows wide{QStringLiteral("/m/Müsik/ÿ.ogg"), QStringLiteral("/m/日本/a.ogg")};
    QTest::newRow("Latin-1 letters") << wide << QStringLiteral("/m/Müsik/ÿ.ogg") << true;
    QTest::newRow("beyond Latin-1") << wide << QStringLiteral("/m/日本/a.ogg") << true;
    QTest::newRow("beyond Latin-1, other letter")
        << wide << QStringLiteral("/m/日本/b.ogg") << false;
    // The two characters agree in their low eight bits, so the row must not match when only whole
    // characters are compared.
    QTest::newRow("Latin-1 letter for a wider one")
        << Rows{QStringLiteral("/m/\u0101.ogg")} << QStringLiteral("/m/\u0001.ogg") << false;
}

// The rows' characters share one store; every text must come back as it went
// in, also after rows were replaced and removed many times over.
void TestFileList::textsKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("/home/user/Music/a.ogg");
    QTest::newRow("Latin-1") << QStringLiteral("/m/Müsik ÿ.ogg");
    QTest::newRow("just beyond Latin-1") << QStringLiteral("/m/\u0100.ogg");
    QTest::newRow("other scripts") << QStringLiteral("/m/日本/ç.ogg");
    QTest::newRow("surrogate pair") << QStringLiteral("/m/\U0001F3B5.ogg");
    // A high surrogate with no low one after it is not valid UTF-16, yet it must still come back
    // unchanged.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral(".ogg");
    QTest::newRow("control character") << QStringLiteral("/m/a\u0001b.ogg");
    QTest::newRow("empty") << QString();
}

void TestFileList::textsKeepEveryCharacter()
{
    QFETCH(QString, text);
    FileListModel list;
    const QString wide = QStringLiteral("/m/日本/%1.ogg");
    const QString narrow = QStringLiteral("/m/plain/%1.ogg");
    // The tested text starts as row 4, between narrow and wide neighbours.
    list.appendRows({narrow.arg(1), wide.arg(2), narrow.arg(3), text, narrow.arg(5)});
    // Enough replacements that the store is rewritten several times.
    for (int i = 0; i < 3000; ++i) {
        // Rows 1 and 2 are overwritten in turn with longer texts, wide when i % 3 is nonzero and
        // narrow otherwise.
        list.setText(1 + i % 2, (i % 3 ? wide : narrow).arg(i) + QString(40, u'x'));
        // Removing row 3 halfway moves the tested text from row 4 to row 3 and the "5" row to row
        // 4.
        if (i == 1500)
            list.remove(3);
        // One row is appended per pass, so the count ends at 5 - 1 + 3000.
        list.append(narrow.arg(i));
    }
    QCOMPARE(list.text(3), text);
    QCOMPARE(list.data(list.index(2)).toString(), text);
    QVERIFY(ListContainsItem(list, text));
    QCOMPARE(list.rows().at(2), text);
    QCOMPARE(list.text(4), narrow.arg(5));
    // The last pass has i = 2999: 2999 % 2 is 1, so row 2, and 2999 % 3 is 2, so the wide form.
    QCOMPARE(list.text(2), wide.arg(2999) + QString(40, u'x'));
    QCOMPARE(list.text(list.count()), narrow.arg(2999));
    QCOMPARE(list.count(), 4 + 3000);
}

void TestFileList::listContainsItem()
{
    QFETCH(Rows, rows);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    FileListModel list;
    list.appendRows(rows);
    // Both the rows and the text come from the data table; the model is new for each row.
    QCOMPARE(ListContainsItem(list, text), expected);
}

void TestFileList::columnAndHint()
{
    // An empty list, so only the view's column, header, width and hint are checked.
    startWith({});
    QCOMPARE(view()->model()->columnCount(), 1);
    QCOMPARE(view()->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("OGG File(s)"));
    QCOMPARE(view()->header()->sectionSize(0), qRound(7000 / 15.0));
    QCOMPARE(view()->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));
    QCOMPARE(view()->model()->rowCount(), 0);
}

// Which input removeSelectedRow sends; Q_DECLARE_METATYPE lets it serve as a QTest column type.
enum class Gesture
{
    DeleteKey,
    DoubleClick,
    OtherKey
};
Q_DECLARE_METATYPE(Gesture)

void TestFileList::removeSelectedRow_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("selected"); // 0: none
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row"); // where the double-click lands
    QTest::addColumn<bool>("busy");
    QTest::addColumn<Rows>("expected");
    // In these rows, selected and row are 1-based; selected is used only when above 0 and row only
    // by the double-click.
    const Rows four{"/m/1.ogg", "/m/2.ogg", "/m/3.ogg", "/m/4.ogg"};
    const Gesture del = Gesture::DeleteKey;
    const Gesture dbl = Gesture::DoubleClick;
    const Gesture key = Gesture::OtherKey;
    QTest::newRow("Delete on empty list") << Rows{} << 0 << del << 0 << 0 << false << Rows{};
    QTest::newRow("Delete removes the selected row")
        << four << 2 << del << 0 << 0 << false << Rows{"/m/1.ogg", "/m/3.ogg", "/m/4.ogg"};
    QTest::newRow("Delete on the last row")
        << four << 4 << del << 0 << 0 << false << Rows{"/m/1.ogg", "/m/2.ogg", "/m/3.ogg"};
    QTest::newRow("Delete with no selection") << four << 0 << del << 0 << 0 << false << four;
    // Busy means the hourglass pointer is shown; neither Delete nor a double-click removes
    // anything then.
    QTest::newRow("Delete while busy") << four << 2 << del << 0 << 0 << true << four;
    // The double-click removes the row under the pointer; no row was selected beforehand.
    QTest::newRow("double-click on row 3 removes row 3")
        << four << 0 << dbl << 0 << 3 << false << Rows{"/m/1.ogg", "/m/2.ogg", "/m/4.ogg"};
    QTest::newRow("double-click while busy") << four << 0 << dbl << 0 << 3 << true << four;
    // Qt's period has the Delete key's Windows code, 46.
    QTest::newRow("period") << four << 2 << key << int(Qt::Key_Period) << 0 << false << four;
    // Other keys, including Backspace and arrows, never remove the selected row.
    QTest::newRow("backspace") << four << 2 << key << int(Qt::Key_Backspace) << 0 << false << four;
    QTest::newRow("letter") << four << 2 << key << int(Qt::Key_D) << 0 << false << four;
    QTest::newRow("arrow") << four << 2 << key << int(Qt::Key_Down) << 0 << false << four;
}

void TestFileList::removeSelectedRow()
{
    QFETCH(Rows, rows);
    QFETCH(int, selected);
    QFETCH(Gesture, gesture);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(bool, busy);
    QFETCH(Rows, expected);

    Form1& window = startWith(rows);
    if (selected > 0)
        selectRow(selected);
    // The busy state is set through the same pointer call the program uses, before any input
    // arrives.
    if (busy)
        window.busySigns().SetMousePointer(PointerShape::Hourglass);
    // Focus is needed for keyClick to reach the view's key handling.
    view()->setFocus();
    switch (gesture) {
    case Gesture::DeleteKey:
        QTest::keyClick(view(), Qt::Key_Delete);
        break;
    case Gesture::OtherKey:
        QTest::keyClick(view(), Qt::Key(key));
        break;
    case Gesture::DoubleClick: {
        // What a real double-click delivers; QTest's sends the third event only.
        const QPoint at = rowCentre(row);
        press(at);
        release(at);
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The last release completes the press–release–double-click–release sequence.
        release(at);
        break;
    }
    }
    QCOMPARE(this->rows(), expected);
    // The fixture recorded no message box for any gesture, removed or refused.
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestFileList::clearList_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("busy") << true;
}

void TestFileList::clearList()
{
    QFETCH(bool, busy);
    // A duplicate is included; clearing must empty the list however its texts repeat.
    const Rows rows{"/m/1.ogg", "/m/1.ogg", "/m/2.ogg"};
    Form1& window = startWith(rows);
    if (busy)
        window.busySigns().SetMousePointer(PointerShape::Hourglass);
    // The button clicked here is the one that clears the list; when busy, the rows stay.
    QTest::mouseClick(m_fixture->control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCOMPARE(this->rows(), busy ? rows : Rows{});
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestFileList::moveRowByDragging_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<int>("selectedAfter");
    // The dragged row exchanges texts with each row the pointer enters; e.g. row 1 over 2 gives b
    // a c d, over 3 gives b c a d, ending selected at row 3.
    const Rows four{"a", "b", "c", "d"};
    QTest::newRow("row 1 slowly down over rows 2 and 3")
        << four << 1 << QList<int>{1, 2, 2, 3} << Rows{"b", "c", "a", "d"} << 3;
    QTest::newRow("row 4 up to row 2")
        << four << 4 << QList<int>{3, 2} << Rows{"a", "d", "b", "c"} << 2;
    // A jump from row 1 straight to row 4 exchanges only those two rows, giving d b c a.
    QTest::newRow("skipped rows keep their texts")
        << four << 1 << QList<int>{4} << Rows{"d", "b", "c", "a"} << 4;
    // Row 2 to 3 to 4 gives a c d b; back to 3 gives a c b d and back to 2 the starting order.
    QTest::newRow("down and back")
        << four << 2 << QList<int>{3, 4, 3, 2} << Rows{"a", "b", "c", "d"} << 2;
    // Entering a row with an equal text neither exchanges nor moves the dragged row, which stays
    // at row 1.
    QTest::newRow("equal texts never exchange")
        << Rows{"a", "a", "b"} << 1 << QList<int>{2} << Rows{"a", "a", "b"} << 1;
    // So the later move to row 3 exchanges rows 1 and 3: a a b becomes b a a.
    QTest::newRow("past an equal text")
        << Rows{"a", "a", "b"} << 1 << QList<int>{2, 3} << Rows{"b", "a", "a"} << 3;
}

void TestFileList::moveRowByDragging()
{
    QFETCH(Rows, rows);
    QFETCH(int, pressed);
    QFETCH(QList<int>, path);
    QFETCH(Rows, expected);
    QFETCH(int, selectedAfter);

    startWith(rows);
    press(rowCentre(pressed));
    for (int row : path)
        moveTo(rowCentre(row), Qt::LeftButton);
    // The release happens on the last row the path reached.
    release(rowCentre(path.last()));

    QCOMPARE(this->rows(), expected);
    // After the move exactly one row is selected, the one the dragged text ended on, compared
    // 1-based.
    const QModelIndexList selected = view()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row() + 1, selectedAfter);
}

void TestFileList::releaseEndsTheMove()
{
    startWith({"a", "b", "c", "d"});
    press(rowCentre(1));
    moveTo(rowCentre(2), Qt::LeftButton);
    // Row 1 dragged onto row 2: a and b exchange.
    release(rowCentre(2));
    QCOMPARE(rows(), (Rows{"b", "a", "c", "d"}));

    // With no button held, later moves change nothing: the release ended the move.
    moveTo(rowCentre(3), Qt::NoButton);
    moveTo(rowCentre(4), Qt::NoButton);
    QCOMPARE(rows(), (Rows{"b", "a", "c", "d"}));

    // A press on empty space moves the row where the last move ended.
    press(rowCentre(4) + QPoint(0, 60));
    // From b a c d, row 2 (where the last move ended) exchanges with row 4, giving b d c a.
    moveTo(rowCentre(4), Qt::LeftButton);
    release(rowCentre(4));
    QCOMPARE(rows(), (Rows{"b", "d", "c", "a"}));
}

void TestFileList::staleDragItemChangesNothing_data()
{
    QTest::addColumn<bool>("byClearList");
    QTest::newRow("after Clear List") << true;
    QTest::newRow("after removing the dragged row") << false;
}

void TestFileList::staleDragItemChangesNothing()
{
    QFETCH(bool, byClearList);
    Form1& window = startWith({"a", "b", "c"});
    // Pressing and releasing on row 1 records it as the drag row and selects it.
    press(rowCentre(1));
    release(rowCentre(1));
    if (byClearList) {
        QTest::mouseClick(m_fixture->control<QPushButton>("PushButton7"), Qt::LeftButton);
        // After Clear List the list is refilled, so row numbers exist again but the recorded row
        // is gone.
        window.fileList().appendRows({"x", "y", "z"});
    } else {
        view()->setFocus();
        // Delete removes row 1, the row just selected by the press.
        QTest::keyClick(view(), Qt::Key_Delete);
    }
    const Rows before = rows();

    // A press on empty space starts no new move; the old DragItem is gone.
    press(rowCentre(1) + QPoint(0, 100));
    moveTo(rowCentre(1), Qt::LeftButton);
    moveTo(rowCentre(2), Qt::LeftButton);
    release(rowCentre(2));
    QCOMPARE(rows(), before);
    // Nothing changed and no message box was shown.
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestFileList::moveScrollsNearTheEdges()
{
    Rows many;
    // Forty rows, more than the viewport shows, so the view can scroll.
    for (int i = 1; i <= 40; ++i)
        many << QStringLiteral("/m/%1.ogg").arg(i);
    startWith(many);
    QScrollBar* scroll = view()->verticalScrollBar();
    // True only when the row's whole rectangle lies inside the viewport.
    const auto wholeShown = [this](const QModelIndex& row) {
        const QRect rect = view()->visualRect(row);
        return rect.top() >= 0 && rect.bottom() < viewport()->height();
    };

    press(rowCentre(1));
    // A move between rows in the middle does not scroll.
    moveTo(rowCentre(2), Qt::LeftButton);
    QCOMPARE(scroll->value(), 0);

    // At the bottom edge the row below the one reached scrolls into view,
    // so the move can go on.
    const QPoint nearBottom(5, viewport()->height() - 2);
    // The row under a point two pixels above the viewport's bottom.
    const QModelIndex bottomRow = view()->indexAt(nearBottom);
    QVERIFY(bottomRow.isValid());
    moveTo(nearBottom, Qt::LeftButton);
    // The dragged text, from row 1, now stands on the row at the bottom edge.
    QCOMPARE(rows().at(bottomRow.row()), QStringLiteral("/m/1.ogg"));
    QVERIFY(scroll->value() > 0);
    // The view scrolled far enough that the next row is wholly shown.
    QVERIFY(wholeShown(bottomRow.siblingAtRow(bottomRow.row() + 1)));

    // And at the top edge the row above.
    const QPoint nearTop(5, 2);
    const QModelIndex topRow = view()->indexAt(nearTop);
    // After the scroll down, the topmost visible row is no longer the first.
    QVERIFY(topRow.row() > 0);
    moveTo(nearTop, Qt::LeftButton);
    // Moving to the top edge brings the dragged text up to that row and reveals the row above it.
    QCOMPARE(rows().at(topRow.row()), QStringLiteral("/m/1.ogg"));
    QVERIFY(wholeShown(topRow.siblingAtRow(topRow.row() - 1)));
    release(nearTop);
}

void TestFileList::dragPointer_data()
{
    QTest::addColumn<QByteArray>("iconFile"); // empty: no file
    QTest::addColumn<int>("shape");
    QTest::newRow("no drag.ico") << QByteArray() << int(Qt::ClosedHandCursor);
    QTest::newRow("unreadable drag.ico") << QByteArray("not an icon") << int(Qt::ClosedHandCursor);
    // "ico" is a marker: the test writes a real 32×32 icon in place of these bytes.
    QTest::newRow("drag.ico") << QByteArray("ico") << int(Qt::BitmapCursor);
}

void TestFileList::dragPointer()
{
    QFETCH(QByteArray, iconFile);
    QFETCH(int, shape);
    const QString iconPath = m_fixture->programFolder.path(QStringLiteral("drag.ico"));
    // A valid icon file is saved with Qt's ICO writer; other non-empty bytes are written as they
    // are.
    if (iconFile == "ico") {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(iconPath, "ICO"));
    } else if (!iconFile.isEmpty()) {
        m_fixture->programFolder.file(QStringLiteral("drag.ico"), iconFile);
    }

    startWith({"a", "b"});
    press(rowCentre(1));
    // While the button is held, the viewport's cursor is the drag pointer: a bitmap cursor from a
    // readable drag.ico, else the closed hand.
    QCOMPARE(int(viewport()->cursor().shape()), shape);
    release(rowCentre(1));
    // Release restores the arrow.
    QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
}

// Creates the QApplication and runs every private slot; the two slots defined below are still
// found through the moc data.
QTEST_MAIN(TestFileList)
void TestFileList::rowsAsAScreenReaderSaysThem_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("a path: the name, then its folder") << "/home/ann/Music/Song 1.ogg"
                                                       << "Song 1.ogg, in /home/ann/Music";
    // A file at the root gives "/" as its folder.
    QTest::newRow("at the root") << "/a.ogg"
                                 << "a.ogg, in /";
    // With no separator the name alone is spoken.
    QTest::newRow("no folder") << "a.ogg"
                               << "a.ogg";
    // A text ending in a separator has no name, so it is spoken whole.
    QTest::newRow("a folder's own path") << "/home/ann/"
                                         << "/home/ann/";
}

// Heard, a row's name comes first; its description says where it stands.
void TestFileList::rowsAsAScreenReaderSaysThem()
{
    QFETCH(QString, row);
    QFETCH(QString, spoken);
    FileListModel model;
    // The tested row stands second of three, so its description is "2 of 3".
    model.appendRows({QStringLiteral("/x/first.ogg"), row, QStringLiteral("/x/last.ogg")});
    const QModelIndex index = model.index(1);
    QCOMPARE(model.data(index, Qt::AccessibleTextRole).toString(), spoken);
    // The display text stays the full path.
    QCOMPARE(model.data(index, Qt::DisplayRole).toString(), row);
    QCOMPARE(model.data(index, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("2 of 3"));
}

#include "tst_file_list.moc"
