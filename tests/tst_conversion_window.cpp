/*
 * Drives the real main window through WindowFixture, finding its controls by object name and
 * clicking them with QTest or through accessibility actions. init clears the temporary settings,
 * makes a fresh tree, points TEMP at an owner-only folder, starts the window and sets Text1 to the
 * out folder. Each test writes real ogg inputs, clicks PushButton2 and then checks the recorded
 * boxes, the durations of the written mp3 files, the progress bar, and the busy signs. One test
 * makes a new fixture before start, so that the shipped samples are in the program folder when the
 * window loads.
 */
#include "app/ProgressBar.h"
#include "support/AudioFixtures.h"
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

using namespace velloran;

// "Start Converting" on the real window with the real tools.
class TestConversionWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void runOnTheWindow();
    void windowStaysUsableButListIsGuarded();
    void shippedSamplesConvert();
    void accessibleActionsActAsClicks();

private:
    // Takes a row numbered from 1 and makes the view's index at row - 1 current.
    void selectRow(int row);

    TempSettings m_settings;
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<TempTree> tree;
};

void TestConversionWindow::init()
{
    m_settings.clear();
    tree = std::make_unique<TempTree>();
    fixture = std::make_unique<WindowFixture>(m_settings.file());
    const QString temp = tree->folder("temp");
    ::chmod(QFile::encodeName(temp).constData(), 0700);
    fixture->environment.variables.insert("TEMP", temp);
    fixture->start();
    // The trailing '/' makes Text1 a folder path that ends with a separator.
    fixture->control<QLineEdit>("Text1")->setText(tree->folder("out") + '/');
}

void TestConversionWindow::selectRow(int row)
{
    auto* view = fixture->control<QTreeView>("ListView1");
    view->setCurrentIndex(view->model()->index(row - 1, 0));
}

void TestConversionWindow::runOnTheWindow()
{
    Form1& form = fixture->form();
    QVERIFY(AudioFixtures::writeOgg(tree->path("in/a b.ogg"), 1.0));
    QVERIFY(AudioFixtures::writeOgg(tree->path("in/c.ogg"), 0.5));
    form.fileList().appendRows({tree->path("in/a b.ogg"), tree->path("in/c.ogg")});

    // The click returns only after the whole run, so the results can be checked straight away.
    QTest::mouseClick(fixture->control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(fixture->ui.boxTexts(), QStringList{"Done."});
    QVERIFY(qAbs(AudioFixtures::mp3Duration(tree->path("out/a b.mp3")) - 1.0) < 0.1);
    QVERIFY(qAbs(AudioFixtures::mp3Duration(tree->path("out/c.mp3")) - 0.5) < 0.1);
    auto* bar = fixture->control<ProgressBar>("ProgressBar1");
    QCOMPARE(bar->value(), 0);
    // Once the run is over, the bar is back at 0 and shows its idle text.
    QCOMPARE(bar->text(), QString("Progress Bar"));
    QCOMPARE(int(form.busySigns().MousePointer()), 0);
    QVERIFY(!form.busySigns().ConvertBusy());

    // Closing the window ends the program, and the work files go first.
    QVERIFY(QFile::exists(tree->path("temp/velloran/audio.mp3")));
    bool ended = false;
    // Replaced by a flag, so that closing the window records the end instead of ending the test
    // program.
    fixture->endProgram = [&] { ended = true; };
    form.close();
    QVERIFY(ended);
    // Hidden files are listed as well, so no leftover of any kind may remain.
    QCOMPARE(QDir(tree->path("temp/velloran")).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

void TestConversionWindow::windowStaysUsableButListIsGuarded()
{
    Form1& form = fixture->form();
    QVERIFY(AudioFixtures::writeOgg(tree->path("in/a.ogg"), 0.5));
    QVERIFY(AudioFixtures::writeOgg(tree->path("in/b.ogg"), 0.5));
    form.fileList().appendRows({tree->path("in/a.ogg"), tree->path("in/b.ogg")});
    selectRow(1);

    bool acted = false;
    // Runs at the run's first event pass, while it shows the hourglass.
    QTimer::singleShot(0, &form, [&] {
        acted = true;
        QCOMPARE(int(form.busySigns().MousePointer()), 11);
        QVERIFY(form.busySigns().ConvertBusy());
        auto* view = fixture->control<QTreeView>("ListView1");
        // Delete, a double click on the first row and PushButton7 are each tried on the list. The
        // count staying at 2 shows that none of them changed it during the run.
        QTest::keyClick(view, Qt::Key_Delete);
        const QRect row = view->visualRect(view->model()->index(0, 0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseClick(fixture->control<QPushButton>("PushButton7"), Qt::LeftButton);
        QCOMPARE(form.fileList().count(), 2);
        // A second click returns at once; a row added now is not converted.
        QTest::mouseClick(fixture->control<QPushButton>("PushButton2"), Qt::LeftButton);
        form.fileList().append(tree->path("in/late.ogg"));
        // The output folder may change while the run waits.
        fixture->control<QLineEdit>("Text1")->setText(tree->folder("other"));
    });
    QTest::mouseClick(fixture->control<QPushButton>("PushButton2"), Qt::LeftButton);

    QVERIFY(acted);
    QCOMPARE(fixture->ui.boxTexts(), QStringList{"Done."});
    // The two converted rows plus the late one, which stays in the list but gets no output.
    QCOMPARE(form.fileList().count(), 3);
    // Each item reads the options when it is saved.
    QVERIFY(QFile::exists(tree->path("other/a.mp3")));
    QVERIFY(QFile::exists(tree->path("other/b.mp3")));
    QVERIFY(!QFile::exists(tree->path("other/late.mp3")));
}

void TestConversionWindow::shippedSamplesConvert()
{
    // A fresh start beside the shipped samples: load them, then convert them.
    m_settings.clear();
    // Replaces the fixture that init started, so the samples can be copied into the new program
    // folder before start loads the window.
    fixture = std::make_unique<WindowFixture>(m_settings.file());
    fixture->environment.variables.insert("TEMP", tree->path("temp"));
    const QDir shipped(QCoreApplication::applicationDirPath() + "/Samples");
    const QStringList samples = shipped.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The loop below needs real samples, and at least three.
    QVERIFY(samples.size() >= 3);
    for (const QString& name : samples)
        QVERIFY(QFile::copy(shipped.filePath(name),
                            fixture->programFolder.folder("Samples") + '/' + name));
    Form1& form = fixture->start();
    fixture->control<QLineEdit>("Text1")->setText(tree->folder("desktop") + '/');
    // Queues a No for a yes/no box shown while PushButton8 loads the samples.
    fixture->ui.yesNoAnswers << false;
    QTest::mouseClick(fixture->control<QPushButton>("PushButton8"), Qt::LeftButton);
    QCOMPARE(form.fileList().count(), samples.size());
    QTest::mouseClick(fixture->control<QPushButton>("PushButton2"), Qt::LeftButton);
    QCOMPARE(fixture->ui.boxTexts().last(), QString("Done."));
    for (const QString& name : samples) {
        // chopped(4) assumes that each sample name ends in a four-character extension such as
        // .ogg.
        const QString mp3 = tree->path("desktop/" + name.chopped(4) + ".mp3");
        QVERIFY2(AudioFixtures::mp3Duration(mp3) > 1.0, qPrintable(mp3));
    }
}

// Needs a QApplication, because real widgets are built. The test defined below the macro is still
// registered, through moc.
QTEST_MAIN(TestConversionWindow)
#include "tst_conversion_window.moc"

// A screen reader's actions are the controls' clicks: the option chosen with
// Toggle is the one the run saves by, and Press starts it.
void TestConversionWindow::accessibleActionsActAsClicks()
{
    Form1& form = fixture->form();
    QVERIFY(AudioFixtures::writeOgg(tree->path("in/a.ogg"), 0.5));
    form.fileList().append(tree->path("in/a.ogg"));
    // Looks up the control's accessible interface, checks that it offers the named action, and
    // performs it.
    const auto act = [this](const char* control, const QString& action) {
        QAccessibleInterface* access =
            QAccessible::queryAccessibleInterface(fixture->control<QWidget>(control));
        QVERIFY(access && access->actionInterface());
        QVERIFY2(access->actionInterface()->actionNames().contains(action), control);
        access->actionInterface()->doAction(action);
    };
    // Option2 goes first and saves beside the source, so out/a.mp3 must not exist yet. Option1 has
    // no notThere, because in/a.mp3 from the first pass is still there.
    const struct
    {
        const char* option;
        const char* result;
        const char* notThere;
    } choices[] = {{"Option2", "in/a.mp3", "out/a.mp3"}, {"Option1", "out/a.mp3", nullptr}};
    for (const auto& choice : choices) {
        // Cleared so each pass checks only its own "Done." box.
        fixture->ui.boxes.clear();
        act(choice.option, QAccessibleActionInterface::toggleAction());
        QVERIFY(fixture->control<QRadioButton>(choice.option)->isChecked());
        act("PushButton2", QAccessibleActionInterface::pressAction());
        // Polls events until the run's box is recorded or the wait times out.
        QTRY_COMPARE(fixture->ui.boxTexts(), QStringList{"Done."});
        QVERIFY2(QFile::exists(tree->path(choice.result)), choice.result);
        if (choice.notThere)
            QVERIFY2(!QFile::exists(tree->path(choice.notThere)), choice.notThere);
    }
}
