#include "engine/ConversionRun.h"
#include "engine/ResultCheck.h"
#include "engine/RunHost.h"
#include "engine/ToolKit.h"
#include "platform/LinuxShell.h"
#include "support/AudioFixtures.h"
#include "support/FakeEnvironment.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempTree.h"

#include <QLockFile>
#include <QtTest>

#include <sys/stat.h>

namespace {
class FakeHost final : public RunHost
{
public:
    QStringList rows;
    bool busy = false;
    int pointer = 0;
    bool option1 = true;
    bool option2 = false;
    QString folderText;
    QList<double> progressValues;
    QStringList progressTexts;
    QList<int> pointers;
    std::function<void()> onProgressText;

    bool ConvertBusy() const override { return busy; }
    void SetConvertBusy(bool b) override { busy = b; }
    void SetMousePointer(int p) override
    {
        pointer = p;
        pointers << p;
    }
    int rowCount() const override { return int(rows.size()); }
    QString rowText(int row) const override { return rows.at(row - 1); }
    bool option1Selected() const override { return option1; }
    bool option2Selected() const override { return option2; }
    QString text1() const override { return folderText; }
    void setProgressValue(double v) override { progressValues << v; }
    void setProgressText(const QString& t) override
    {
        progressTexts << t;
        if (onProgressText)
            onProgressText();
    }
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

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
    void toolFilesPresentBeforeAreUsedAndRemoved();
    void cutShortResultIsNotComplete();

private:
    void run();
    QString ogg(const QString& relative, double seconds = 1.0);

    std::unique_ptr<TempTree> tree;
    QString work;
    FakeEnvironment env;
    ScriptedUserInterface ui;
    FakeHost host;
    std::unique_ptr<LinuxShell> shell;
};

void TestConversionRun::init()
{
    tree = std::make_unique<TempTree>();
    work = tree->folder("work");
    ::chmod(QFile::encodeName(work).constData(), 0700);
    env = FakeEnvironment();
    env.variables.insert("TEMP", work);
    ui = ScriptedUserInterface();
    host = FakeHost();
    host.folderText = tree->folder("out") + '/';
    shell = std::make_unique<LinuxShell>(QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd"),
                                         [](const QString&) { return false; });
}

void TestConversionRun::run()
{
    ConversionRun conversion(host, ui, *shell, env);
    conversion.setPauseMilliseconds(0);
    conversion.PushButton2_Click();
}

QString TestConversionRun::ogg(const QString& relative, double seconds)
{
    const QString path = tree->path(relative);
    QDir().mkpath(QFileInfo(path).path());
    if (!AudioFixtures::writeOgg(path, seconds))
        qFatal("oggenc could not make %s", qPrintable(path));
    return path;
}

void TestConversionRun::refusals_data()
{
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << false << false << "" << "No files added.";
    QTest::newRow("empty list, option 2") << false << true << "" << "No files added.";
    QTest::newRow("missing folder")
        << true << false << "/no/such/folder/" << "Folder does not exist. Please select another folder.";
    QTest::newRow("empty folder text")
        << true << false << "" << "Folder does not exist. Please select another folder.";
}

void TestConversionRun::refusals()
{
    QFETCH(bool, withRow);
    QFETCH(bool, option2);
    QFETCH(QString, folderText);
    QFETCH(QString, message);
    if (withRow)
        host.rows << tree->file("a.ogg");
    host.option1 = !option2;
    host.option2 = option2;
    host.folderText = folderText;
    run();
    QCOMPARE(ui.boxTexts(), QStringList{message});
    QCOMPARE(ui.boxes.first().title, QString());
    QCOMPARE(ui.boxes.first().icon, MessageIcon::None);
    QVERIFY(entries(work).isEmpty());
    QVERIFY(!host.busy);
    QVERIFY(host.pointers.isEmpty());
}

void TestConversionRun::destinations_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option 1, folder with separator") << "music/song.ogg" << true << "out/song.mp3";
    QTest::newRow("option 2") << "music/song.ogg" << false << "music/song.mp3";
    QTest::newRow("last extension only") << "music/live.set.OGG" << true << "out/live.set.mp3";
    QTest::newRow("dotted folder, no extension") << "My.Files/track" << false << "My.Files/My.mp3";
}

void TestConversionRun::destinations()
{
    QFETCH(QString, source);
    QFETCH(bool, option1);
    QFETCH(QString, expected);
    host.rows << ogg(source);
    host.option1 = option1;
    host.option2 = !option1;
    run();
    QCOMPARE(ui.boxTexts(), QStringList{"Done."});
    QVERIFY(qAbs(AudioFixtures::mp3Duration(tree->path(expected)) - 1.0) < 0.1);
}

void TestConversionRun::endToEndReportsEveryFailure()
{
    const QString plain = ogg("in/first.ogg", 1.5);
    const QString odd = ogg("in/it's \"odd\" $x; & `y` -é ü.ogg", 1.0);
    const QString third = ogg("in/sub/third.ogg", 0.5);
    const QString corrupt = tree->file("in/corrupt.ogg", QByteArray(5000, 'z'));
    const QString missing = tree->path("in/missing.ogg");
    host.rows = {plain, corrupt, odd, missing, third};
    run();

    QCOMPARE(ui.boxes.size(), 1);
    const QString message = ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\n2 of 5 files could not be converted:"),
             qPrintable(message));
    QVERIFY(message.contains(corrupt + ": it could not be decoded or encoded"));
    QVERIFY(message.contains(missing + ": the file could not be read"));
    QCOMPARE(message.count('\n'), 4);

    const QString out = tree->path("out/");
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "first.mp3") - 1.5) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "it's \"odd\" $x; & `y` -é ü.mp3") - 1.0) <
            0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "third.mp3") - 0.5) < 0.1);
    QCOMPARE(entries(out).size(), 3);

    QTRY_COMPARE(entries(work), QStringList{"audio.mp3"});
    QVERIFY(!host.busy);
    QCOMPARE(host.pointer, 0);
    QCOMPARE(host.progressValues, (QList<double>{20, 40, 60, 80, 100, 0}));
    QCOMPARE(host.progressTexts.last(), QString("Progress Bar"));
    QCOMPARE(host.progressTexts.first(), QString("Processing: first.ogg"));
}

void TestConversionRun::secondClickDuringRunDoesNothing()
{
    host.rows << ogg("a.ogg") << ogg("b.ogg");
    ConversionRun conversion(host, ui, *shell, env);
    conversion.setPauseMilliseconds(0);
    int nested = 0;
    host.onProgressText = [&] {
        if (host.busy && nested++ == 0) {
            conversion.PushButton2_Click();
            host.rows << tree->path("added-during-run.ogg");
        }
    };
    conversion.PushButton2_Click();
    QCOMPARE(ui.boxTexts(), QStringList{"Done."});
    QCOMPARE(entries(tree->path("out")), (QStringList{"a.mp3", "b.mp3"}));
    // The bar divides by the current count: three rows, two converted.
    QCOMPARE(host.progressValues.mid(0, 2), (QList<double>{50, 2.0 / 3 * 100}));
}

void TestConversionRun::sameNameTwiceKeepsBoth()
{
    host.rows << ogg("one/intro.ogg", 0.5) << ogg("two/intro.ogg", 1.0) << ogg("three/intro.ogg");
    tree->file("out/intro.mp3", "from before the run");
    run();
    const QString out = tree->path("out/");
    QCOMPARE(entries(out), (QStringList{"intro (2).mp3", "intro (3).mp3", "intro.mp3"}));
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "intro.mp3") - 0.5) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(out + "intro (2).mp3") - 1.0) < 0.1);
    const QString message = ui.boxes.first().text;
    QVERIFY2(message.startsWith("Done.\n\nSaved under a new name"), qPrintable(message));
    QVERIFY(message.contains(tree->path("two/intro.ogg") + " → " + out + "intro (2).mp3"));
}

void TestConversionRun::neverReplacesItsSource()
{
    const QString source = tree->path("in/x.mp3");
    QDir().mkpath(tree->path("in"));
    QFile::copy(ogg("tmp.ogg"), source);
    const QByteArray before = tree->read("in/x.mp3");
    host.rows << source;
    host.option1 = false;
    host.option2 = true;
    run();
    QCOMPARE(tree->read("in/x.mp3"), before);
    QVERIFY(ui.boxes.first().text.contains(source +
                                           ": the result would replace the source file itself"));
}

void TestConversionRun::readOnlyDestinationIsReported()
{
    host.rows << ogg("in/a.ogg");
    const QString target = tree->file("out/a.mp3", "old");
    ::chmod(QFile::encodeName(target).constData(), 0444);
    run();
    QCOMPARE(tree->read("out/a.mp3"), QByteArray("old"));
    QVERIFY(ui.boxes.first().text.contains("the file there is read-only"));
}

void TestConversionRun::neitherOptionSavesNothing()
{
    host.rows << ogg("in/a.ogg") << ogg("in/b.ogg");
    host.option1 = host.option2 = false;
    host.folderText = tree->path("out");
    run();
    QVERIFY(entries(tree->path("out")).isEmpty());
    const QString message = ui.boxes.first().text;
    QVERIFY(message.startsWith("Done.\n\n2 of 2 files could not be converted:"));
    QCOMPARE(message.count("no output folder is selected"), 2);
}

void TestConversionRun::secondRunOnSameWorkFolderRefuses()
{
    host.rows << ogg("in/a.ogg");
    QLockFile other(work + "/velloran.lock");
    QVERIFY(other.tryLock(0));
    run();
    QCOMPARE(ui.boxTexts(),
             QStringList{"Another conversion is running. Please wait until it has finished."});
    QCOMPARE(entries(work), QStringList{"velloran.lock"});
    QCOMPARE(host.pointer, 0);
    QVERIFY(!host.busy);
}

void TestConversionRun::unsafeTempWritesNothing()
{
    host.rows << ogg("in/a.ogg");
    const QString shared = tree->folder("shared");
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    env.variables.insert("TEMP", shared);
    run();
    QVERIFY(entries(shared).isEmpty());
    QCOMPARE(ui.boxes.size(), 1);
}

void TestConversionRun::toolFilesPresentBeforeAreUsedAndRemoved()
{
    host.rows << ogg("in/a.ogg");
    // A script under the tool kit's name is used as it is, not rewritten.
    tree->file("work/ogg2mp3.bat", "del audio.nfo\r\n");
    run();
    QVERIFY(ui.boxes.first().text.contains("it could not be decoded or encoded"));
    QTRY_COMPARE(entries(work), (QStringList{"audio.ogg"}));
}

void TestConversionRun::cutShortResultIsNotComplete()
{
    const QString source = ogg("in/a.ogg", 2.0);
    host.rows << source;
    run();
    const QString mp3 = tree->path("out/a.mp3");
    const auto sourceSeconds = OggVorbisDuration(source);
    const auto resultSeconds = Mp3Duration(mp3);
    QVERIFY(sourceSeconds && qAbs(*sourceSeconds - 2.0) < 0.01);
    QVERIFY(resultSeconds && qAbs(*resultSeconds - 2.0) < 0.1);
    QVERIFY(ResultIsComplete(sourceSeconds, resultSeconds));

    QFile file(mp3);
    QVERIFY(file.resize(file.size() / 2));
    QVERIFY(!ResultIsComplete(sourceSeconds, Mp3Duration(mp3)));
    QVERIFY(!OggVorbisDuration(tree->file("not-ogg.ogg", "OggS but nothing else")));
    QVERIFY(!Mp3Duration(tree->file("not.mp3", QByteArray(3000, 'z'))));
}

QTEST_GUILESS_MAIN(TestConversionRun)
#include "tst_conversion_run.moc"
