/*
 * Checks the text RunReport builds for the closing box. Failures and partly tagged files follow
 * "Done." in sections of their own. Control characters in names and tag values are written out as
 * escapes, so each entry stays on one line. Long lists end in an "and N more" line. The report is
 * filled through addFailure and addPartlyTagged, then read through closingMessage, which is given
 * the run's number of files.
 */
#include "logic/engine/RunReport.h"

#include <QtTest>

using namespace velloran;

// The closing message of a run, without running one.
class TestRunReport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesStayOnOneVisibleLine_data();
    void namesStayOnOneVisibleLine();
    void longListsAreCapped();
    void lostTagsAreNamed();
};

void TestRunReport::namesStayOnOneVisibleLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line break") << "/m/a\nb.ogg"
                                << "/m/a\\nb.ogg";
    QTest::newRow("tab and return") << "/m/a\tb\r.ogg"
                                    << "/m/a\\tb\\r.ogg";
    // Controls with no short escape, U+0085 included, are shown as \x and two hex digits. Letters
    // outside ASCII pass unchanged, as the next row shows.
    QTest::newRow("other controls")
        << QStringLiteral("/m/\x01\x1f\x7f\u0085.ogg") << "/m/\\x01\\x1f\\x7f\\x85.ogg";
    QTest::newRow("printable text")
        << QStringLiteral("/m/Été – 音.ogg") << QStringLiteral("/m/Été – 音.ogg");
}

void TestRunReport::namesStayOnOneVisibleLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    RunReport report;
    // The same name goes into both sections, so the escape is checked in each of them.
    report.addFailure(name, ItemFailure::NotConverted);
    report.addPartlyTagged(name);
    QCOMPARE(report.closingMessage(1), "Done.\n\n1 of 1 files could not be converted:\n" + shown +
                                           ": " + describe(ItemFailure::NotConverted) +
                                           "\n\nSaved without some of their tags:\n" + shown);
}

void TestRunReport::longListsAreCapped()
{
    RunReport report;
    for (int k = 1; k <= 12; ++k)
        report.addFailure(QStringLiteral("/m/%1.ogg").arg(k), ItemFailure::EmptyFile);
    const QStringList lines = report.closingMessage(12).split(u'\n');
    // Twelve failures give "Done.", an empty line, the header, ten names and "and 2 more", which
    // makes 14 lines.
    QCOMPARE(lines.size(), 3 + 10 + 1);
    QCOMPARE(lines[2], QStringLiteral("12 of 12 files could not be converted:"));
    QCOMPARE(lines.last(), QStringLiteral("and 2 more"));
}

// What a file lost: one value on its line, more under it, a few at most; a
// NUL or a line break in a value is shown, not obeyed.
void TestRunReport::lostTagsAreNamed()
{
    RunReport report;
    // Three shapes are checked. A file with no lost values shows its name alone. A file with one
    // value shows it after a colon on its own line. Seven values go under the name, four spaces
    // in: five are shown, then "and 2 more".
    report.addPartlyTagged(QStringLiteral("/m/a.ogg"));
    report.addPartlyTagged(QStringLiteral("/m/b.ogg"),
                           {QStringLiteral("TRACKNUMBER=5 (a second track number)")});
    QStringList lost{QStringLiteral("TITLE=A") + QChar(0) + QStringLiteral("B\nC (a NUL)"),
                     QStringLiteral("the cover \"back.png\" (its picture data is damaged)")};
    for (int k = 1; k <= 5; ++k)
        lost << QStringLiteral("DATE=200%1 (a second date)").arg(k);
    report.addPartlyTagged(QStringLiteral("/m/c.ogg"), lost);
    // The QChar(0) and the line break inside the title value come out as \x00 and \n, on a single
    // indented line.
    QCOMPARE(report.closingMessage(3),
             QStringLiteral("Done.\n\nSaved without some of their tags:\n"
                            "/m/a.ogg\n"
                            "/m/b.ogg: TRACKNUMBER=5 (a second track number)\n"
                            "/m/c.ogg:\n"
                            "    TITLE=A\\x00B\\nC (a NUL)\n"
                            "    the cover \"back.png\" (its picture data is damaged)\n"
                            "    DATE=2001 (a second date)\n"
                            "    DATE=2002 (a second date)\n"
                            "    DATE=2003 (a second date)\n"
                            "    and 2 more"));
}

QTEST_GUILESS_MAIN(TestRunReport)
#include "tst_run_report.moc"
