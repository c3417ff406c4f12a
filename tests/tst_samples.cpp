/*
 * Checks the sample-file feature: scrambling text against a key and undoing it, recording the
 * sample list at first start, and the sample button that adds the recorded files to the list and
 * asks about opening their folder. Scrambling is checked three ways: against hand-worked values,
 * by round trips of varied text, and by a round trip of every nonzero byte. Each feature test
 * builds a throwaway program folder, records its Samples folder into the settings store, then runs
 * addSampleFiles through load, which copies the list into a fake window host and back.
 * ScriptedUserInterface records every message box and replays queued yes/no answers, and init
 * resets it and the settings before each test.
 */
#include "logic/contracts/ErrorTrap.h"
#include "logic/list/FileListModel.h"
#include "logic/list/SampleFiles.h"
#include "logic/list/Scramble.h"
#include "logic/settings/SettingsStore.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velloran;

namespace {
// The key every scramble here uses; its eight characters set the period seen in the "key starts
// again" row and in everyByteRoundTrips.
const QString kKey = QStringLiteral("lanterns");
// The exact question the sample button must show; each test compares the box text against it
// character for character.
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

QString everyLatin1Character()
{
    QString text;
    // Starts at 1, so no NUL is included; each of the other 255 code points appears once, and
    // those from 128 up take two UTF-8 bytes each.
    for (char16_t c = 1; c <= 255; ++c)
        text += QChar(c);
    return text;
}
} // namespace

class TestSamples final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void scrambleKnownValues_data();
    void scrambleKnownValues();
    void roundTrip_data();
    void roundTrip();
    void everyByteRoundTrips();

    void firstStartRecordsAndTheButtonLoads();
    void secondClickAddsNothingAndAsksAgain();
    void snapshotIsNotRefreshed();
    void noSampleFolder();
    void noSnapshotAtAll();
    void answer_data();
    void answer();
    void shippedSamples();

private:
    QStringList load(FakeEnvironment& environment, FileListModel& list);

    TempSettings m_settings;
    // Built from m_settings' file, so m_settings must stay declared, and thus constructed, before
    // it.
    SettingsStore m_store{m_settings.file()};
    ScriptedUserInterface m_ui;
};

// QtTest calls this before every test function, so each test starts with empty settings (no
// snapshot) and a script with no recorded boxes or queued answers.
void TestSamples::init()
{
    m_settings.clear();
    m_ui = ScriptedUserInterface();
}

// The sample button over a window whose list holds `list`; the list as it ends.
QStringList TestSamples::load(FakeEnvironment& environment, FileListModel& list)
{
    FakeWindowHost host;
    // The host must hold the list's rows before the call, since whether a sample is added depends
    // on what the list already holds (see secondClickAddsNothingAndAsksAgain).
    host.list.appendRows(list.rows());
    addSampleFiles(m_ui, m_store, environment, host);
    // The result replaces the caller's list, so calling this twice with one list acts like two
    // clicks on one window.
    list.clear();
    list.appendRows(host.list.rows());
    return list.rows();
}

void TestSamples::scrambleKnownValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << QString() << QString();
    // 'a' 97 + 'l' 108 = 205; the key runs on: 'b' 98 + 'a' 97 = 195.
    QTest::newRow("key used in turn") << "ab" << QStringLiteral("\u00cd\u00c3");
    // "È" is C3 88: 195 + 108 = 303, less 255 (not 256) = 48; 136 + 97 = 233.
    QTest::newRow("wraps by 255") << QStringLiteral("È") << QStringLiteral("0\u00e9");
    // Nine characters: the ninth takes the key's first character again.
    QTest::newRow("key starts again") << QString(9, u'\x01') << QStringLiteral("mboufsotm");
}

void TestSamples::scrambleKnownValues()
{
    QFETCH(QString, text);
    // For the nine \x01 characters each result is a key character plus one, for example 'l' 108 +
    // 1 = 109, which is 'm'.
    QTEST(ScrambleText(text, kKey), "scrambled");
}

void TestSamples::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << "sample";
    QTest::newRow("longer than the key") << "/opt/velloran/Samples/Tone A4.ogg|/opt/b.ogg";
    QTest::newRow("other scripts") << QStringLiteral("/home/ü/日本/ç.ogg|/home/😀.ogg");
    QTest::newRow("every Latin-1 character") << everyLatin1Character();
    // The text is built until it passes 40000 characters, and each piece is numbered by the length
    // so far, so no two pieces are the same and ä keeps it non-ASCII.
    QString longText;
    while (longText.size() <= 40000)
        longText += QStringLiteral("/home/user/Music/Sämples/file ") +
                    QString::number(longText.size()) + u'|';
    QTest::newRow("longer than 40000") << longText;
}

void TestSamples::roundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = ScrambleText(text, kKey);
    // Scrambling gives one output character per UTF-8 byte: "È" is two bytes and so becomes two
    // characters, and the other-scripts row grows past its QString length.
    QCOMPARE(scrambled.size(), text.toUtf8().size());
    // Every output character lies in 1..255, so scrambled text never holds a NUL and fits in
    // Latin-1.
    for (const QChar c : scrambled)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(UnscrambleText(scrambled, kKey), text);
}

void TestSamples::everyByteRoundTrips()
{
    // 255 bytes a round against an 8-character key: over 8 rounds each byte
    // 1..255 meets each key character.
    QByteArray bytes;
    for (int round = 0; round < 8; ++round) {
        for (int b = 1; b <= 255; ++b)
            bytes += char(b);
    }
    const QByteArray key = kKey.toUtf8();
    const QByteArray scrambled = scrambleBytes(bytes, key);
    // No zero byte comes out, even though the input holds every value from 1 to 255.
    QVERIFY(!scrambled.contains('\0'));
    QVERIFY(scrambled != bytes);
    QCOMPARE(unscrambleBytes(scrambled, key), bytes);
}

namespace {
// A program folder with a "Samples" folder of three files, in a folder whose
// name is not Latin-1.
struct ProgramFolder
{
    TempTree tree;
    FakeEnvironment environment;
    QStringList samples;

    ProgramFolder()
    {
        // The folder name holds ö and Japanese characters, so the recorded paths reach the
        // scrambler as multi-byte UTF-8.
        environment.folder = tree.path(QStringLiteral("prögram 日本"));
        // 'B' is upper case, so the expected order a, B, c is not what a plain code-unit sort
        // gives; 'B' (66) sorts before 'a' (97).
        for (const char* name : {"a.ogg", "B.ogg", "c.ogg"})
            samples << tree.file(QStringLiteral("prögram 日本/Samples/") + QLatin1String(name));
    }
    // Ends in a slash, and the answer test expects exactly this string to be handed to the
    // desktop.
    QString sampleFolder() const { return environment.folder + QStringLiteral("/Samples/"); }
};
} // namespace

void TestSamples::firstStartRecordsAndTheButtonLoads()
{
    ProgramFolder program;
    RecordSampleList(program.environment, m_store);
    // The snapshot is the sample paths, joined by '|' and scrambled with kKey.
    QCOMPARE(UnscrambleText(m_store.read("Snapshot"), kKey), program.samples.join(u'|'));

    FileListModel list;
    list.append("/earlier.ogg");
    // The samples go after the rows already there, in snapshot order.
    QCOMPARE(load(program.environment, list), QStringList{"/earlier.ogg"} + program.samples);
    QCOMPARE(m_ui.boxes.size(), 1);
    QCOMPARE(m_ui.boxes[0].text, kQuestion);
    QCOMPARE(m_ui.boxes[0].buttons, MessageButtons::YesNo);
    QCOMPARE(m_ui.boxes[0].icon, MessageIcon::None);
    QCOMPARE(m_ui.boxes[0].title, QString());
}

void TestSamples::secondClickAddsNothingAndAsksAgain()
{
    ProgramFolder program;
    RecordSampleList(program.environment, m_store);
    FileListModel list;
    load(program.environment, list);
    list.append("/later.ogg");
    // The second load adds none of the samples again, and the row added between the two loads
    // stays last.
    QCOMPARE(load(program.environment, list), program.samples + QStringList{"/later.ogg"});
    QCOMPARE(m_ui.boxTexts(), (QStringList{kQuestion, kQuestion}));
}

void TestSamples::snapshotIsNotRefreshed()
{
    ProgramFolder program;
    RecordSampleList(program.environment, m_store);
    // Between recording and loading, B.ogg is removed and d.ogg is added; the load uses only the
    // recorded list, so it skips the missing B.ogg and never sees d.ogg.
    QVERIFY(QFile::remove(program.samples[1]));
    program.tree.file(QStringLiteral("prögram 日本/Samples/d.ogg"));

    FileListModel list;
    QCOMPARE(load(program.environment, list),
             (QStringList{program.samples[0], program.samples[2]}));
}

void TestSamples::noSampleFolder()
{
    ProgramFolder program;
    QVERIFY(QDir(program.sampleFolder()).removeRecursively());
    RecordSampleList(program.environment, m_store);
    // With no sample folder the key is still written, as empty text, because the default "unset"
    // does not come back.
    QCOMPARE(m_store.read("Snapshot", "unset"), QString());

    FileListModel list;
    QCOMPARE(load(program.environment, list), QStringList{});
    // Even with nothing to add, the question is still asked once.
    QCOMPARE(m_ui.boxTexts(), QStringList{kQuestion});
}

void TestSamples::noSnapshotAtAll()
{
    ProgramFolder program;
    FileListModel list;
    QCOMPARE(load(program.environment, list), QStringList{});
    // Without any recorded snapshot the button adds nothing, yet it still asks.
    QCOMPARE(m_ui.boxTexts(), QStringList{kQuestion});
}

void TestSamples::answer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSamples::answer()
{
    QFETCH(bool, yes);
    ProgramFolder program;
    RecordSampleList(program.environment, m_store);
    // The queued answer that the scripted interface gives to the one yes/no box.
    m_ui.yesNoAnswers << yes;
    FileListModel list;
    QCOMPARE(load(program.environment, list), program.samples);
    // Only a yes answer hands the sample folder to the desktop; the samples are added in both
    // cases.
    QCOMPARE(m_ui.desktopOpened, yes ? QStringList{program.sampleFolder()} : QStringList{});
}

void TestSamples::shippedSamples()
{
    // The build puts the sample files beside the program.
    FakeEnvironment environment;
    // VELLORAN_BIN_DIR comes from the build and names the folder holding the built program.
    environment.folder = QStringLiteral(VELLORAN_BIN_DIR);
    RecordSampleList(environment, m_store);
    const QStringList samples = UnscrambleText(m_store.read("Snapshot"), kKey).split(u'|');
    // On failure the message lists whatever was found, one path per line.
    QVERIFY2(samples.size() >= 3, qPrintable(samples.join(u'\n')));
    for (const QString& sample : samples) {
        QVERIFY(sample.endsWith(QStringLiteral(".ogg")));
        QFile file(sample);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each file must begin with the Ogg capture pattern "OggS", so a path to an empty or
        // non-Ogg file fails.
        QCOMPARE(file.read(4), QByteArray("OggS"));
    }
}

QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
