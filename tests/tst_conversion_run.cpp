/*
 * Tests ConversionRun through a RunFixture that supplies the host list, options, a UI that records
 * message boxes, a shell, an environment, a temporary tree and a work folder. Each test fills the
 * list, chooses an option, calls run and then checks the recorded boxes, the files written to out
 * or beside the source, what is left in the work folder, and the busy sign and pointer afterwards.
 * Some tests hook onProgressText to act in the middle of a run, either calling convertList again
 * or editing the list, and check that the run keeps to the rows it found at its start.
 */
#include "logic/engine/ConversionRun.h"
#include "logic/engine/ToolKit.h"
#include "logic/list/RowEditing.h"
#include "platform/RunLock.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloran;

class TestConversionRun final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refusals_data();
    void refusals();
    void destinations_data();
    void destinations();
    void endToEndReportsEveryFailure();
    void secondClickDuringRunDoesNothing();
    void sameNameTwiceKeepsBoth();
    void neverReplacesItsSource();
    void readOnlyDestinationIsReported();
    void neitherOptionSavesNothing();
    void secondRunOnSameWorkFolderRefuses();
    void unsafeTempWritesNothing();
    void toolFilesLeftBeforeAreReplaced();
    void theListChangingDuringTheRunChangesNothingInIt();

private:
    // Rebuilt by init before every test function, so no list, option, box or file carries over
    // from one test to the next.
    std::unique_ptr<RunFixture> f;
};

void TestConversionRun::init()
{
    f = std::make_unique<RunFixture>();
}

// Every row is refused before any work starts. The "empty list" row also has an empty folder text
// under option 1, yet it gets the list message, so the empty list is reported ahead of the missing
// folder.
void TestConversionRun::refusals_data()
{
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << false << false << ""
                                << "No files added.";
    QTest::newRow("empty list, option 2") << false << true << ""
                                          << "No files added.";
    QTest::newRow("missing folder") << true << false << "/no/such/folder/"
                                    << "Folder does not exist. Please select another folder.";
    QTest::newRow("empty folder text") << true << false << ""
                                       << "Folder does not exist. Please select another folder.";
}

void TestConversionRun::refusals()
{
    QFETCH(bool, withRow);
    QFETCH(bool, option2);
    QFETCH(QString, folderText);
    QFETCH(QString, message);
    if (withRow)
        f->host.list << f->tree.file("a.ogg");
    // A false option2 picks option 1, the output folder, which is why the folder text decides the
    // last two rows.
    f->chooseOnly(option2 ? 2 : 1);
    f->options.setFolder(folderText);
    f->run();
    // A refusal shows exactly one box, with no title and no icon. It writes nothing to the work
    // folder and leaves no busy sign and no pointer change behind.
    QCOMPARE(f->ui.boxTexts(), QStringList{message});
    QCOMPARE(f->ui.boxes.first().title, QString());
    QCOMPARE(f->ui.boxes.first().icon, MessageIcon::None);
    QVERIFY(RunFixture::entries(f->work).isEmpty());
    QVERIFY(!f->host.signs.ConvertBusy());
    QVERIFY(f->host.pointers.isEmpty());
}

// Option 1 saves into out and option 2 saves beside the source. Only the last extension is
// swapped, so live.set.OGG becomes live.set.mp3. A dot in a folder name is not taken for an
// extension, so My.Files/track simply gains .mp3.
void TestConversionRun::destinations_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option 1, folder with separator") << "music/song.ogg" << true << "out/song.mp3";
    QTest::newRow("option 2") << "music/song.ogg" << false << "music/song.mp3";
    QTest::newRow("last extension only") << "music/live.set.OGG" << true << "out/live.set.mp3";
    QTest::newRow("dotted folder, no extension")
        << "My.Files/track" << false << "My.Files/track.mp3";
}

void TestConversionRun::destinations()
{
    QFETCH(QString, source);
    QFETCH(bool, option1);
    QFETCH(QString, expected);
    f->host.list << f->ogg(source);
    f->chooseOnly(option1 ? 1 : 2);
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    // No duration is passed to ogg here, so the expected length of 1.0 s is checked with a
    // tolerance of 0.1 s.
    QVERIFY(qAbs(AudioFixtures::mp3Duration(f->tree.path(expected)) - 1.0) < 0.1);
}

void TestConversionRun::endToEndReportsEveryFailure()
{
    const QString plain = f->ogg("in/first.ogg", 1.5);
    const QString odd = f->ogg("in/it's \"odd\" $x; & `y` -é ü.ogg", 1.0);
    const QString third = f->ogg("in/sub/third.ogg", 0.5);
    const QString corrupt = f->tree.file("in/corrupt.ogg", QByteArray(5000, 'z'));
    const QString missing = f->tree.path("in/missing.ogg");
    // The two failing rows sit between good ones, so the run must carry on past each failure and
    // report it at the end.
    f->host.list.appendRows({plain, corrupt, odd, missing, third});
    f->run();

    QCOMPARE(f->ui.boxes.size(), 1);
    const QString message = f->ui.boxes.first().text;
    // Failures are counted against every row: 2 of the 5 here.
    QVERIFY2(message.startsWith("Done.\n\n2 of 5 files could not be converted:"),
             qPrintable(message));
    QVERIFY(message.contains(corrupt + ": it is not an Ogg file"));
    QVERIFY(message.contains(missing + ": the file could not be read"));
    // Four line breaks: two after "Done.", one ending the header line and one between the two
    // failure lines. So each failure takes exactly one line and nothing trails it.
    QCOMPARE(message.count('\n'), 4);

    const QString out = f->tree.path("out/");
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "first.mp3") - 1.5) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "it's \"odd\" $x; & `y` -é ü.mp3") - 1.0) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "third.mp3") - 0.5) < 0.1);
    // Only the three good files reach out; nothing at all is written for the corrupt or missing
    // ones.
    QCOMPARE(RunFixture::entries(out).size(), 3);

    // QTRY_COMPARE keeps processing events until the work folder holds only audio.mp3, or until it
    // times out.
    QTRY_COMPARE(RunFixture::entries(f->work), QStringList{"audio.mp3"});
    QVERIFY(!f->host.signs.ConvertBusy());
    QCOMPARE(f->host.signs.MousePointer(), PointerShape::Default);
    // The bar steps by 100 divided by the row count, failed rows included: 20 per file for five
    // files. It ends with a reset to 0.
    QCOMPARE(f->progressValues, (QList<double>{20, 40, 60, 80, 100, 0}));
    QCOMPARE(f->progressTexts.last(), QString("Progress Bar"));
    // The progress text names only the file, not its folder, and returns to "Progress Bar" when
    // the run is over.
    QCOMPARE(f->progressTexts.first(), QString("Processing: first.ogg"));
}

void TestConversionRun::secondClickDuringRunDoesNothing()
{
    f->host.list << f->ogg("a.ogg") << f->ogg("b.ogg");
    // Built directly rather than through run, so the callback below can call convertList on the
    // same object while it is running.
    ConversionRun conversion(f->host, f->options, f->ui, f->shell, f->env);
    conversion.setPauseMilliseconds(0);
    f->record(conversion);
    int nested = 0;
    f->onProgressText = [&] {
        // This acts only on the first progress text that arrives while busy. The nested
        // convertList must return without converting anything, and the row appended afterwards
        // must not be converted.
        if (f->host.signs.ConvertBusy() && nested++ == 0) {
            conversion.convertList();
            f->host.list << f->tree.path("added-during-run.ogg");
        }
    };
    conversion.convertList();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QCOMPARE(RunFixture::entries(f->tree.path("out")), (QStringList{"a.mp3", "b.mp3"}));
    // The bar divides by the current count: three rows, two converted.
    QCOMPARE(f->progressValues.mid(0, 2), (QList<double>{50, 2.0 / 3 * 100}));
}

void TestConversionRun::sameNameTwiceKeepsBoth()
{
    // Three sources share the name intro but sit in different folders, and out already holds an
    // intro.mp3 from before.
    f->host.list << f->ogg("one/intro.ogg", 0.5) << f->ogg("two/intro.ogg", 1.0)
                 << f->ogg("three/intro.ogg");
    f->tree.file("out/intro.mp3", "from before the run");
    f->run();
    const QString out = f->tree.path("out/");
    // The file from before the run is replaced by the first intro (0.5 s). Only names this run has
    // already written get a number, so the second and third sources become intro (2) and intro
    // (3).
    QCOMPARE(RunFixture::entries(out),
             (QStringList{"intro (2).mp3", "intro (3).mp3", "intro.mp3"}));
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "intro.mp3") - 0.5) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "intro (2).mp3") - 1.0) < 0.1);
    const QString message = f->ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\nSaved under a new name"), qPrintable(message));
    // The summary pairs each renamed source with its new path.
    QVERIFY(message.contains(f->tree.path("two/intro.ogg") + " → " + out + "intro (2).mp3"));
}

void TestConversionRun::neverReplacesItsSource()
{
    // The source already has an .mp3 name, and option 2 saves beside it, so the output path would
    // be the source path itself.
    const QString source = f->tree.path("in/x.mp3");
    QDir().mkpath(f->tree.path("in"));
    QFile::copy(f->ogg("tmp.ogg"), source);
    const QByteArray before = f->tree.read("in/x.mp3");
    f->host.list << source;
    f->chooseOnly(2);
    f->run();
    // The source bytes are unchanged: the row is reported instead of being converted over itself.
    QCOMPARE(f->tree.read("in/x.mp3"), before);
    QVERIFY(f->ui.boxes.first().text.contains(source +
                                              ": the result would replace the source file itself"));
}

void TestConversionRun::readOnlyDestinationIsReported()
{
    f->host.list << f->ogg("in/a.ogg");
    // A 0444 file already at the target: the run leaves its content "old" and reports it. It does
    // not write a numbered name beside it.
    const QString target = f->tree.file("out/a.mp3", "old");
    ::chmod(QFile::encodeName(target).constData(), 0444);
    f->run();
    QCOMPARE(f->tree.read("out/a.mp3"), QByteArray("old"));
    QVERIFY(f->ui.boxes.first().text.contains("the file there is read-only"));
}

void TestConversionRun::neitherOptionSavesNothing()
{
    f->host.list << f->ogg("in/a.ogg") << f->ogg("in/b.ogg");
    // Option 0 chooses neither output. The folder is set anyway, to show that it is ignored.
    f->chooseOnly(0);
    f->options.setFolder(f->tree.path("out"));
    f->run();
    QVERIFY(RunFixture::entries(f->tree.path("out")).isEmpty());
    const QString message = f->ui.boxes.first().text;
    QVERIFY(message.startsWith("Done.\n\n2 of 2 files could not be converted:"));
    // Each row fails with the same reason, so it appears once per row.
    QCOMPARE(message.count("no output folder is selected"), 2);
}

void TestConversionRun::secondRunOnSameWorkFolderRefuses()
{
    f->host.list << f->ogg("in/a.ogg");
    RunLock other(f->work);
    // With a timeout of 0, this lock on the same work folder is held before the run starts.
    QCOMPARE(other.acquire(0), RunLock::State::Held);
    f->run();
    // The run sees the held lock, shows one box, writes nothing to the work folder, and restores
    // the pointer and the busy sign.
    QCOMPARE(f->ui.boxTexts(),
             QStringList{"Another conversion is running. Please wait until it has finished."});
    QCOMPARE(RunFixture::entries(f->work), QStringList());
    QCOMPARE(f->host.signs.MousePointer(), PointerShape::Default);
    QVERIFY(!f->host.signs.ConvertBusy());
}

void TestConversionRun::unsafeTempWritesNothing()
{
    f->host.list << f->ogg("in/a.ogg");
    const QString shared = f->tree.folder("shared");
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    f->env.variables.insert("TEMP", shared);
    f->run();
    QVERIFY(RunFixture::entries(shared).isEmpty());
    // The run went on in the private folder it made under the temporary folder.
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    const QString fallback = f->env.tempFolder + "/velloran-" + QString::number(::geteuid());
    // Mask 0x7777 keeps the owner, user, group and other bits. Only the owner and user bits may be
    // set, so the group and others have no access to the fallback folder.
    QCOMPARE(QFileInfo(fallback).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadUser |
                                                             QFile::WriteUser | QFile::ExeUser);
    QVERIFY(QFile::exists(f->tree.path("out/a.mp3")));
}

void TestConversionRun::toolFilesLeftBeforeAreReplaced()
{
    f->host.list << f->ogg("in/a.ogg");
    // A script an earlier run left under the tool kit's name is not used.
    f->tree.file("temp/velloran/ogg2mp3.bat", "del audio.nfo\r\n");
    // The run succeeds and the work folder then holds only audio.mp3, so the old script is gone as
    // well.
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(QFile::exists(f->tree.path("out/a.mp3")));
    QCOMPARE(RunFixture::entries(f->work), QStringList{"audio.mp3"});
}

// While the first file converts, the user drags it onto the second row and
// adds a file: the run converts the rows it found, once each, in their order.
void TestConversionRun::theListChangingDuringTheRunChangesNothingInIt()
{
    f->host.list << f->ogg("in/alpha.ogg", 0.5) << f->ogg("in/bravo.ogg", 1.0)
                 << f->ogg("in/charlie.ogg", 1.5);
    const QString late = f->ogg("in/late.ogg", 0.5);
    QStringList started;
    f->onProgressText = [&] {
        const QString text = f->progressTexts.last();
        if (!text.startsWith("Processing: "))
            return;
        // mid(12) drops the 12 characters of "Processing: ", which leaves the file name.
        started << text.mid(12);
        if (started.size() == 1) {
            // Rows are numbered from 1: alpha moves below bravo. That is why text(1) is bravo at
            // the end.
            QVERIFY(moveDraggedRow(f->host.list, 1, 2));
            f->host.list << late;
        }
    };
    f->run();
    QCOMPARE(f->ui.boxTexts(), QStringList{"Done."});
    // The files start in the order found at the start, each one once. The late row is not
    // converted.
    QCOMPARE(started, (QStringList{"alpha.ogg", "bravo.ogg", "charlie.ogg"}));
    QCOMPARE(RunFixture::entries(f->tree.path("out")),
             (QStringList{"alpha.mp3", "bravo.mp3", "charlie.mp3"}));
    // The list itself moved as the user dragged.
    QCOMPARE(f->host.list.text(1), f->tree.path("in/bravo.ogg"));
    // Three rows plus the late one: the list keeps every edit, even though the run ignored them.
    QCOMPARE(f->host.list.count(), 4);
}

// Runs on a QCoreApplication; boxes go to the recording UI, so no widget is needed.
QTEST_GUILESS_MAIN(TestConversionRun)
#include "tst_conversion_run.moc"
