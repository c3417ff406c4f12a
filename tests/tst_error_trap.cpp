/*
 * Tests ErrorTrap, which runs the numbered steps of a named procedure and turns any exception into
 * a message box, and applicationTitleFor, which shortens a product name into a title. A
 * ScriptedUserInterface records each box instead of showing it, so its text, title, icon and
 * buttons can be read back. step returns false when its body throws, and the steps after it still
 * run. test evaluates a condition; when the condition throws, it reports and answers true, so the
 * caller's action runs.
 */
#include "logic/contracts/ApplicationTitle.h"
#include "logic/contracts/ErrorTrap.h"
#include "platform/RuntimeError.h"
#include "support/ScriptedUserInterface.h"

#include <QtTest>

using namespace velloran;

class TestErrorTrap final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageNamesErrorProcedureAndLabel();
    void everyFailingStepReportsAndTheProcedureGoesOn();
    void failingTestRunsTheAction();
    void applicationTitle_data();
    void applicationTitle();
};

void TestErrorTrap::messageNamesErrorProcedureAndLabel()
{
    ScriptedUserInterface ui;
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton4_Click");
    // The number given to step is the one the message quotes as the line where the failure
    // happened.
    QVERIFY(!trap.step(104, [] { throw RuntimeError(ErrorNumber::PathFileAccessError); }));

    QCOMPARE(ui.boxes.size(), 1);
    const auto& box = ui.boxes.first();
    // The text is the error's words, a CRLF, where it happened, then two bare carriage returns
    // before the closing request.
    QCOMPARE(box.text, QStringLiteral("Path/file access error\r\n"
                                      "in Kestrune2021/08/31.Form1.PushButton4_Click at line 104"
                                      "\r\rPlease email screenshot of this message to "
                                      "support@velloran.example.org"));
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.buttons, MessageButtons::Ok);
}

void TestErrorTrap::everyFailingStepReportsAndTheProcedureGoesOn()
{
    ScriptedUserInterface ui;
    ErrorTrap trap(ui, TrapModule::Form1, "Form_Load");
    QStringList ran;
    trap.step(100, [&] { ran << "100"; });
    trap.step(102, [&] { throw RuntimeError(ErrorNumber::FileNotFound); });
    trap.step(104, [&] { ran << "104"; });
    // A standard exception is caught as well, and its what() text stands where an error name would
    // be.
    trap.step(106, [&] { throw std::runtime_error("broken"); });
    trap.step(108, [&] { ran << "108"; });

    // Each step after a failure still runs: 100, 104 and 108 do their work, while 102 and 106 only
    // report.
    QCOMPARE(ran, (QStringList{"100", "104", "108"}));
    QCOMPARE(ui.boxes.size(), 2);
    QVERIFY(ui.boxes.at(0).text.startsWith(
        QStringLiteral("File not found\r\nin Kestrune2021/08/31.Form1.Form_Load at line 102\r\r")));
    QVERIFY(ui.boxes.at(1).text.startsWith(
        QStringLiteral("broken\r\nin Kestrune2021/08/31.Form1.Form_Load at line 106\r\r")));
}

void TestErrorTrap::failingTestRunsTheAction()
{
    ScriptedUserInterface ui;
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton4_Click");
    bool actionRan = false;
    // The condition throws instead of answering, and after reporting the trap treats that as true.
    if (trap.test(104, []() -> bool { throw RuntimeError(ErrorNumber::TypeMismatch); }))
        actionRan = true;
    QVERIFY(actionRan);
    QCOMPARE(ui.boxes.size(), 1);
    QVERIFY(ui.boxes.first().text.contains(QStringLiteral("at line 104")));

    // A condition that answers false runs no action and shows no box, so the count stays at one.
    QVERIFY(!trap.test(106, [] { return false; }));
    QCOMPARE(ui.boxes.size(), 1);
}

void TestErrorTrap::applicationTitle_data()
{
    QTest::addColumn<QString>("productName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no space") << "Velloran"
                              << "Velloran";
    // A name with a space loses at least its last word, even when it is already short.
    QTest::newRow("two words") << "A B"
                               << "A";
    QTest::newRow("short name loses its last word only") << "Velloran Ogg to MP3 Converter"
                                                         << "Velloran Ogg to MP3";
    // 60 characters: cut word by word until 40 or fewer remain.
    QTest::newRow("long name") << "Velloran Brimvale Ogg Vorbis to MP3 Batch Converter Deluxe X"
                               << "Velloran Brimvale Ogg Vorbis to MP3";
    // The input is 45 characters; cutting " tail" leaves exactly 40, which is short enough, so
    // cutting stops there.
    QTest::newRow("exactly 40 after one cut") << "0123456789012345678901234567890123456789 tail"
                                              << "0123456789012345678901234567890123456789";
    // With no space, there is nothing to cut, and all 50 characters stay.
    QTest::newRow("long single word stays") << QString(50, u'v') << QString(50, u'v');
    QTest::newRow("long word after a space") << "A " + QString(50, u'v') + " B"
                                             << "A";
}

void TestErrorTrap::applicationTitle()
{
    QFETCH(QString, productName);
    QFETCH(QString, expected);
    QCOMPARE(applicationTitleFor(productName), expected);
}

QTEST_GUILESS_MAIN(TestErrorTrap)
#include "tst_error_trap.moc"
