/*
 * Checks SettingsStore and readBoolean. readBoolean accepts true or false in any letter case, or a
 * decimal number with blanks allowed around it, where nonzero means true; anything else raises a
 * Type mismatch RuntimeError. The store is checked for text round trips, for defaults on absent
 * keys, and for re-reading the file so that outside edits and case-insensitive key names are seen.
 * It is also checked for skipping the rewrite when the stored text would not change, and for
 * raising Path/file access error when the file or its folder cannot be used. TempSettings supplies
 * the file, and init empties it before each test.
 */
#include "logic/settings/SettingsStore.h"
#include "platform/RuntimeError.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>

using namespace velloran;

class TestSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so no test sees values another test left
    // behind.
    void init() { m_temp.clear(); }

    void storedBooleans_data();
    void storedBooleans();
    void absentKeysGiveTheDefault();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void writesReachTheFileAndOutsideChangesAreSeen();
    void rewritingTheStoredTextLeavesTheFileAlone();
    void unusableStoreRaisesRuntimeError_data();
    void unusableStoreRaisesRuntimeError();

private:
    TempSettings m_temp;
};

void TestSettings::storedBooleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << "True" << true << true;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("mixed case False") << "fAlSe" << true << false;
    QTest::newRow("one") << "1" << true << true;
    QTest::newRow("zero") << "0" << true << false;
    // Any nonzero number is true, whether negative or fractional, and zero is false however it is
    // written.
    QTest::newRow("negative") << "-2" << true << true;
    QTest::newRow("number with blanks") << " 3 " << true << true;
    QTest::newRow("fraction") << "1.5" << true << true;
    QTest::newRow("zero as fraction") << "0.0" << true << false;
    QTest::newRow("zero with blanks") << "  0 " << true << false;
    // "yes", empty text and text with trailing letters are rejected, not read as false.
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("word") << "abc" << false << false;
    QTest::newRow("number then letters") << "1a" << false << false;
    QTest::newRow("longer word") << "Truely" << false << false;
    // "inf" counts as a word here, not as a number.
    QTest::newRow("infinity") << "inf" << false << false;
}

void TestSettings::storedBooleans()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, expected);
    try {
        // A row marked valid must return without raising, and an invalid row must raise; either
        // path then checks the outcome.
        const bool value = readBoolean(text);
        QVERIFY2(valid, "no type mismatch raised");
        QCOMPARE(value, expected);
    } catch (const RuntimeError& error) {
        QVERIFY2(!valid, qPrintable(error.description()));
        QCOMPARE(error.number(), ErrorNumber::TypeMismatch);
        QCOMPARE(error.description(), QStringLiteral("Type mismatch"));
    }
}

void TestSettings::absentKeysGiveTheDefault()
{
    SettingsStore store = m_temp.store();
    // A key that was never written gives the default passed in, or empty text when none is passed.
    QCOMPARE(store.read(QStringLiteral("Option1"), QStringLiteral("1")), QStringLiteral("1"));
    QCOMPARE(store.read(QStringLiteral("LastFolderDot")), QString());
    store.write(QStringLiteral("Text1"), QStringLiteral("/x/"));
    // Writing Text1 creates the file but leaves every other key absent.
    QCOMPARE(store.read(QStringLiteral("Extension"), QStringLiteral("ogg")), QStringLiteral("ogg"));
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QString latin1;
    for (char16_t c = 1; c <= 0xFF; ++c)
        latin1 += QChar(c);
    QTest::newRow("every Latin-1 character") << latin1;
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks around") << "  /music/ a b /  ";
    QTest::newRow("commas") << "a, b,c";
    QTest::newRow("ini syntax") << "[General]\nkey=value ; #x";
    QTest::newRow("quotes and backslashes") << "\"C:\\Music\\\" \\x41";
    // These rows look like encoded values or ini syntax, and each must come back as the plain text
    // written.
    QTest::newRow("variant look-alike") << "@Variant(\\0\\0\\0\\x7f)";
    QTest::newRow("byte array look-alike") << "@ByteArray(abc)";
    QTest::newRow("boolean text") << "true";
    QTest::newRow("other scripts") << QStringLiteral("/home/é/音楽/Ωmega 🎵.ogg");
    // 100000 characters check that nothing is truncated.
    QTest::newRow("long") << QString(100000, u'q');
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    m_temp.store().write(QStringLiteral("Snapshot"), value);
    // The default "absent" differs from every row, so a missing key cannot pass as the empty row.
    const QString back = m_temp.store().read(QStringLiteral("Snapshot"), QStringLiteral("absent"));
    QCOMPARE(back.size(), value.size());
    QCOMPARE(back, value);
}

void TestSettings::writesReachTheFileAndOutsideChangesAreSeen()
{
    SettingsStore store = m_temp.store();
    store.write(QStringLiteral("Text1"), QStringLiteral("/first/"));
    QFile file(m_temp.file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each write reaches the file at once, under the key name as written.
    QVERIFY(file.readAll().contains("Text1=/first/"));
    file.close();
    QCOMPARE(store.read(QStringLiteral("Text1")), QStringLiteral("/first/"));

    // Another copy of the program, or the user, rewrites the file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nText1=/changed/elsewhere/\nOption1=False\n");
    file.close();
    // Reads go back to the file, so text written by another process shows at once.
    QCOMPARE(store.read(QStringLiteral("Text1")), QStringLiteral("/changed/elsewhere/"));
    QCOMPARE(store.read(QStringLiteral("Option1"), QStringLiteral("1")), QStringLiteral("False"));

    // Key names are compared without regard to letter case.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\noption1=False\nTEXT1=/by/hand/\n");
    file.close();
    // option1 written in lower case answers a read of Option1.
    QCOMPARE(store.read(QStringLiteral("Option1"), QStringLiteral("1")), QStringLiteral("False"));

    // Unquoted commas written by hand come back as they stand.
    for (const char* folder : {"/home/u/Music,Live/", "/a, b ,c/"}) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[General]\nTEXT1=") + folder + "\n");
        file.close();
        // fromLatin1 matches here because the folders written are plain ASCII.
        QCOMPARE(store.read(QStringLiteral("Text1")), QString::fromLatin1(folder));
    }
    store.write(QStringLiteral("Text1"), QStringLiteral("/again/"));
    QCOMPARE(store.read(QStringLiteral("Text1")), QStringLiteral("/again/"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After the write, the hand-written TEXT1 entry serves as Text1, so no second entry named
    // Text1 appears.
    QVERIFY(!file.readAll().contains("\nText1="));
    file.close();

    QVERIFY(QFile::remove(m_temp.file()));
    // With the file removed, a read gives the default instead of the last value seen.
    QCOMPARE(store.read(QStringLiteral("Text1"), QStringLiteral("/desk/")),
             QStringLiteral("/desk/"));
}

namespace {
// The store is rewritten through a new file renamed over the old one, so a
// rewrite shows as a new inode.
ino_t inodeOf(const QString& path)
{
    struct stat status
    {
    };
    // A result of 0 means stat failed, which is why the test checks that the first inode is
    // nonzero before comparing.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}
} // namespace

void TestSettings::rewritingTheStoredTextLeavesTheFileAlone()
{
    SettingsStore store = m_temp.store();
    store.write(QStringLiteral("Text1"), QStringLiteral("/same/"));
    const ino_t first = inodeOf(m_temp.file());
    QVERIFY(first != 0);
    store.write(QStringLiteral("Text1"), QStringLiteral("/same/"));
    // Writing the text already stored keeps the same inode, so the file was not rewritten.
    QCOMPARE(inodeOf(m_temp.file()), first);

    store.write(QStringLiteral("Text1"), QStringLiteral("/other/"));
    const ino_t second = inodeOf(m_temp.file());
    // A changed value gives a new inode, showing a rewrite through a new file.
    QVERIFY(second != first);
    QCOMPARE(store.read(QStringLiteral("Text1")), QStringLiteral("/other/"));

    // A hand-edited list reads back as the same text but is not stored as
    // that text: it is written properly.
    QFile file(m_temp.file());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nText1=a, b\n");
    file.close();
    const ino_t handEdited = inodeOf(m_temp.file());
    store.write(QStringLiteral("Text1"), QStringLiteral("a, b"));
    QVERIFY(inodeOf(m_temp.file()) != handEdited);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The rewritten file holds the value in quotes, the form the store writes for text containing
    // a comma.
    QVERIFY(file.readAll().contains("Text1=\"a, b\""));
}

void TestSettings::unusableStoreRaisesRuntimeError_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<bool>("readFails");
    // Permissions do not stop root, so the store is blocked by what stands
    // where it should be.
    QTest::newRow("folder is a file") << true << false;
    QTest::newRow("file is a folder") << false << true;
}

void TestSettings::unusableStoreRaisesRuntimeError()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(bool, readFails);
    if (folderIsAFile) {
        // Puts an empty file where the settings folder should be, so the settings file cannot be
        // created under it.
        QFile blocker(m_temp.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        // Puts a folder where the settings file itself should be.
        QVERIFY(QDir().mkpath(m_temp.file()));
    }

    SettingsStore store = m_temp.store();
    try {
        store.write(QStringLiteral("Text1"), QStringLiteral("/x/"));
        // QFAIL ends the test here if write returns normally.
        QFAIL("write did not raise");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), ErrorNumber::PathFileAccessError);
        QCOMPARE(error.description(), QStringLiteral("Path/file access error"));
    }

    try {
        const QString value = store.read(QStringLiteral("Text1"), QStringLiteral("dflt"));
        QVERIFY2(!readFails, "read did not raise");
        // When only the folder is blocked, a read gives the default instead of raising.
        QCOMPARE(value, QStringLiteral("dflt"));
    } catch (const RuntimeError& error) {
        QVERIFY2(readFails, qPrintable(error.description()));
        // A folder in the file's place makes the read raise as well.
        QCOMPARE(error.number(), ErrorNumber::PathFileAccessError);
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
