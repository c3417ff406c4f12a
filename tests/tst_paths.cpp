/*
 * Table tests for the path helpers in PathFunctions, each row a path and the expected string. The
 * four data-driven slots share columns() for the table layout and check() for the comparison,
 * which receives the function under test as a pointer. A last test builds a folder name too long
 * for a 16-bit position and checks that the folder and extension searches still find their
 * separator and dot.
 */
#include "logic/fsutil/PathFunctions.h"

#include <QtTest>

using namespace velloran;

class TestPaths final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getFolderPart_data();
    void getFolderPart() { check(GetFolderPart); }
    void removeExtension_data();
    void removeExtension() { check(RemoveExtension); }
    void getFileName_data();
    void getFileName() { check(GetFileName); }
    void removeDoubleBackslashes_data();
    void removeDoubleBackslashes() { check(RemoveDoubleBackslashes); }
    void longPathsNeedNoSixteenBitPositions();

private:
    static void columns()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
    }
    // Fetches the current row, compares fn's result with the expected string, then checks that the
    // argument itself is unchanged by the call.
    static void check(QString (*fn)(const QString&))
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QString before = path;
        QCOMPARE(fn(path), expected);
        QCOMPARE(path, before);
    }
};

void TestPaths::getFolderPart_data()
{
    columns();
    QTest::newRow("file in folder") << "/m/a.ogg"
                                    << "/m/";
    // A name with no separator has no folder part, so the result is empty; a root path keeps its
    // one separator.
    QTest::newRow("bare name") << "a.ogg"
                               << "";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("deep") << "/srv/share/a.ogg"
                          << "/srv/share/";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaths::removeExtension_data()
{
    columns();
    QTest::newRow("file") << "/m/a.ogg"
                          << "/m/a";
    QTest::newRow("two dots") << "a.b.ogg"
                              << "a.b";
    // A dot as the path's first character is kept as part of the name, so .ogg comes back whole.
    QTest::newRow("dot at position 1") << ".ogg"
                                       << ".ogg";
    QTest::newRow("trailing dot") << "a."
                                  << "a";
    // The last dot anywhere in the path is taken, even inside a folder name, so everything from
    // .Files onward is dropped.
    QTest::newRow("dot in folder only") << "/My.Files/track"
                                        << "/My";
    QTest::newRow("no dot") << "/m/track"
                            << "/m/track";
    QTest::newRow("empty") << ""
                           << "";
    // Here the dot is not the path's first character, so .ogg is removed and only the folder
    // remains.
    QTest::newRow("hidden file in folder") << "/m/.ogg"
                                           << "/m/";
}

void TestPaths::getFileName_data()
{
    columns();
    QTest::newRow("file") << "/m/a.ogg"
                          << "a.ogg";
    QTest::newRow("bare name") << "a.ogg"
                               << "a.ogg";
    // Everything up to and including the last separator is dropped, so a path ending in a
    // separator gives an empty name.
    QTest::newRow("folder with separator") << "/m/"
                                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaths::removeDoubleBackslashes_data()
{
    columns();
    QTest::newRow("doubled in middle") << "/out//a.mp3"
                                       << "/out/a.mp3";
    // Inside a path each pair of separators becomes one in a single pass: runs of 2, 3, 4 and 5
    // give 1, 2, 2 and 3.
    QTest::newRow("three become two") << "/a///b"
                                      << "/a//b";
    QTest::newRow("four become two") << "a////b"
                                     << "a//b";
    QTest::newRow("five become three") << "a/////b"
                                       << "a///b";
    // A leading run, and a string made only of separators, shrinks to a single separator in these
    // rows, unlike runs further in.
    QTest::newRow("leading run becomes one") << "//home//a.ogg"
                                             << "/home/a.ogg";
    QTest::newRow("long leading run") << "////srv/x"
                                      << "/srv/x";
    QTest::newRow("absolute path unchanged") << "/home/a.ogg"
                                             << "/home/a.ogg";
    QTest::newRow("lone separator") << "/"
                                    << "/";
    QTest::newRow("only separators") << "///"
                                     << "/";
    QTest::newRow("relative") << "m//a"
                              << "m/a";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaths::longPathsNeedNoSixteenBitPositions()
{
    // 40000 characters put the file name's separator and dot at positions above 32767, the largest
    // value a signed 16-bit index can hold.
    const QString longFolder = u'/' + QString(40000, u'a') + u'/';
    QCOMPARE(GetFolderPart(longFolder + "x.ogg"), longFolder);
    QCOMPARE(RemoveExtension(longFolder + "x.ogg"), longFolder + "x");
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
