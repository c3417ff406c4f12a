/*
 * Drives the real main window through WindowFixture and moves the mouse over named controls to see
 * which pointer the form's busySigns report. Each test starts from cleared settings and a newly
 * started window. The hover rows expect 99 over the listed buttons and 0 elsewhere, and each row
 * then checks that a move leaves a set hourglass (11, with Qt's wait cursor) in place.
 */
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace velloran;

// Hover feedback: the hand over the buttons, the default pointer elsewhere,
// and never in place of the hourglass.
class TestPointer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void hover_data();
    void hover();
    void progressBarKeepsTheHand();
    void hourglassOverTheTextBoxNoHandOverADisabledButton();

private:
    void moveOver(const char* control);

    TempSettings m_settings;
    // Rebuilt by init before every test so that no pointer state or option choice carries over
    // from the last one.
    std::unique_ptr<WindowFixture> fixture;
};

void TestPointer::init()
{
    m_settings.clear();
    fixture = std::make_unique<WindowFixture>(m_settings.file());
    fixture->start();
}

void TestPointer::moveOver(const char* control)
{
    // Form1 names the form itself rather than a child control.
    QWidget* widget =
        QByteArray(control) == "Form1" ? &fixture->form() : fixture->control<QWidget>(control);
    // A list view's mouse events land on its viewport, so the move targets that.
    if (QByteArray(control) == "ListView1")
        widget = fixture->control<QAbstractScrollArea>(control)->viewport();
    // A corner of a frame or the window is its own background, not a child's.
    const QPoint at = QByteArray(control).startsWith("Frame") || QByteArray(control) == "Form1"
                          ? QPoint(2, 2)
                          : widget->rect().center();
    QTest::mouseMove(widget, at);
}

void TestPointer::hover_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<int>("pointer");
    // 99 is what busySigns report over an enabled button, the value progressBarKeepsTheHand also
    // ties to Qt's pointing-hand cursor.
    for (const char* button :
         {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton7", "PushButton8"})
        QTest::newRow(button) << QByteArray(button) << 99;
    for (const char* other :
         {"Form1", "Frame5", "Frame1", "Option1", "Option2", "Text1", "ListView1"})
        QTest::newRow(other) << QByteArray(other) << 0;
}

void TestPointer::hover()
{
    QFETCH(QByteArray, control);
    QFETCH(int, pointer);
    Form1& form = fixture->form();
    // From the opposite state, so the move has to change it.
    form.busySigns().SetMousePointer(pointer == 99 ? PointerShape::Default : PointerShape::Custom);
    moveOver(control.constData());
    QCOMPARE(int(form.busySigns().MousePointer()), pointer);

    // Once the hourglass is set, a hover over the same control must replace it neither in
    // MousePointer nor in the form's cursor.
    form.busySigns().SetMousePointer(PointerShape::Hourglass);
    moveOver(control.constData());
    QCOMPARE(int(form.busySigns().MousePointer()), 11);
    QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
}

void TestPointer::progressBarKeepsTheHand()
{
    Form1& form = fixture->form();
    moveOver("PushButton2");
    // The progress bar leaves the pointer as it is, so the hand set over the button stays; a frame
    // resets it to 0.
    moveOver("ProgressBar1");
    QCOMPARE(int(form.busySigns().MousePointer()), 99);
    QCOMPARE(form.cursor().shape(), Qt::PointingHandCursor);
    moveOver("Frame5");
    QCOMPARE(int(form.busySigns().MousePointer()), 0);
}

void TestPointer::hourglassOverTheTextBoxNoHandOverADisabledButton()
{
    Form1& form = fixture->form();
    auto* text1 = fixture->control<QLineEdit>("Text1");
    form.busySigns().SetMousePointer(PointerShape::Hourglass);
    // The text box follows the hourglass too and, once it ends, returns to its text cursor rather
    // than the arrow.
    QCOMPARE(text1->cursor().shape(), Qt::WaitCursor);
    form.busySigns().SetMousePointer(PointerShape::Default);
    QCOMPARE(text1->cursor().shape(), Qt::IBeamCursor);

    // The folder's browse button is disabled with the second option.
    QTest::mouseClick(fixture->control<QRadioButton>("Option2"), Qt::LeftButton);
    QVERIFY(!fixture->control<QPushButton>("PushButton4")->isEnabled());
    // Starting from Custom, a hover over the disabled button must give 0, not the hand.
    form.busySigns().SetMousePointer(PointerShape::Custom);
    moveOver("PushButton4");
    QCOMPARE(int(form.busySigns().MousePointer()), 0);
}

QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
