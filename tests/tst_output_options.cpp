/*
 * Checks OutputOptions, built over a SettingsStore from TempSettings and a ScriptedUserInterface,
 * with no window or conversion tools. The data-driven destination test sets a folder and at most
 * one option, then compares the path destinationFor gives for a source. The second test shows
 * which calls write to the store: setOption alone does not, choose with a click name does, and
 * setFolder stores the folder and signals once for a repeated value, all without a message box.
 */
#include "logic/options/OutputOptions.h"
#include "logic/settings/SettingsStore.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velloran;

// Where results go and what is stored, without a window or the tools.
class TestOutputOptions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destination_data();
    void destination();
    void onlyTheUsersChangesAreStored();

private:
    TempSettings m_settings;
    ScriptedUserInterface m_ui;
};

void TestOutputOptions::destination_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // The option column is 0 for neither option, 1 for OutputOption(0) and 2 for OutputOption(1);
    // rows with 1 put results in the folder, rows with 2 beside the source.
    QTest::newRow("one folder") << 1 << "/out/"
                                << "/music/a.ogg"
                                << "/out/a.mp3";
    // A folder given without a trailing separator still gets one before the file name.
    QTest::newRow("one folder, no separator") << 1 << "/out"
                                              << "/music/a.ogg"
                                              << "/out/a.mp3";
    // Only the last extension is replaced, a.b.ogg becoming a.b.mp3, and the folder is ignored
    // when results go beside the source.
    QTest::newRow("beside the source") << 2 << "/out/"
                                       << "/music/a.b.ogg"
                                       << "/music/a.b.mp3";
    // The dot in the folder name is not taken as an extension, so .mp3 is appended to the bare
    // name.
    QTest::newRow("dotted folder, plain name") << 2 << ""
                                               << "/My.Files/track"
                                               << "/My.Files/track.mp3";
    QTest::newRow("a name that is only an extension") << 1 << "/out/"
                                                      << "/Music/.ogg"
                                                      << "/out/.mp3";
    QTest::newRow("a name ending in a dot") << 1 << "/out/"
                                            << "/m/track."
                                            << "/out/track.mp3";
    QTest::newRow("upper-case extension") << 1 << "/out/"
                                          << "/m/LOUD.OGG"
                                          << "/out/LOUD.mp3";
    // With no option set destinationFor gives no value, which value_or turns into the null QString
    // this row expects.
    QTest::newRow("neither option") << 0 << "/out/"
                                    << "/music/a.ogg" << QString();
}

void TestOutputOptions::destination()
{
    QFETCH(int, option);
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    SettingsStore store = m_settings.store();
    OutputOptions options(store, m_ui);
    options.setFolder(folder);
    if (option)
        options.setOption(OutputOption(option - 1), true);
    QCOMPARE(options.destinationFor(source).value_or(QString()), expected);
}

void TestOutputOptions::onlyTheUsersChangesAreStored()
{
    // Cleared so that the first read of Option2 below finds nothing stored.
    m_settings.clear();
    SettingsStore store = m_settings.store();
    OutputOptions options(store, m_ui);
    QSignalSpy folderSpy(&options, &OutputOptions::folderChanged);

    options.setOption(OutputOption::BesideSource, true);
    // setOption changes the selection without storing it; only the user's choice below writes to
    // the store.
    QCOMPARE(store.read("Option2", "<absent>"), QStringLiteral("<absent>"));
    options.choose(OutputOption::InFolder, "Option1_Click");
    QVERIFY(options.isSelected(OutputOption::InFolder) &&
            !options.isSelected(OutputOption::BesideSource) && options.folderFrameEnabled());
    // One choice stores both options, the chosen one as True and the other as False.
    QCOMPARE(store.read("Option1"), QStringLiteral("True"));
    QCOMPARE(store.read("Option2"), QStringLiteral("False"));
    options.choose(OutputOption::BesideSource, "Option2_Click");
    QVERIFY(!options.folderFrameEnabled());

    options.setFolder("/mp3s/");
    // The same folder twice is stored once under Text1 and emits folderChanged once, since the
    // second call changes nothing.
    options.setFolder("/mp3s/");
    QCOMPARE(store.read("Text1"), QStringLiteral("/mp3s/"));
    QCOMPARE(folderSpy.count(), 1);
    // None of these calls may open a message box.
    QVERIFY(m_ui.boxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestOutputOptions)
#include "tst_output_options.moc"
