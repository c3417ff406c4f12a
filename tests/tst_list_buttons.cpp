/*
 * Qt Test cases that click the window's list-filling buttons and then read the list model's rows
 * back. Each dialog the click raises is answered from queues on the fixture's ui, which the test
 * fills before clicking. init clears the temporary settings and builds a fresh WindowFixture for
 * every test, and cleanup destroys it, so no test sees another's store or window. Each test calls
 * start before it clicks.
 */
#include "app/Form1.h"
#include "logic/list/FileListModel.h"
#include "platform/Listings.h"
#include "support/FailingListings.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"
#include "support/WindowFixture.h"

#include <QPushButton>
#include <QtTest>

using namespace velloran;

// The buttons that fill the list, clicked on the window.
class TestListButtons final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fixture.reset(); }

    void addFilesButton();
    void addFolderShowsTheHourglassWhileScanning();
    void loadSampleFiles();

private:
    void click(const char* button) const
    {
        // The handler runs inside the click, so callers can assert on rows() on the very next line
        // without waiting.
        QTest::mouseClick(m_fixture->control<QPushButton>(button), Qt::LeftButton);
    }
    QStringList rows() const { return m_fixture->form().fileList().rows(); }

    TempSettings m_settings;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestListButtons::init()
{
    // The store is emptied before the fixture is built on its file, so every test starts as a
    // first run.
    m_settings.clear();
    m_fixture = std::make_unique<WindowFixture>(m_settings.file());
}

void TestListButtons::addFilesButton()
{
    m_fixture->start();
    // The open answer is one string split by NUL characters: first the folder, then each chosen
    // name. The list is expected to join them into the full paths "/m/a.ogg" and "/m/b.ogg".
    m_fixture->ui.openAnswers << QStringLiteral("/m") + QChar(0) + "a.ogg" + QChar(0) + "b.ogg";
    click("PushButton1");
    QCOMPARE(rows(), (QStringList{"/m/a.ogg", "/m/b.ogg"}));
}

void TestListButtons::addFolderShowsTheHourglassWhileScanning()
{
    Form1& window = m_fixture->start();
    TempTree tree;
    const QString file = tree.file("A/B/b.ogg");
    m_fixture->ui.inputAnswers << "ogg";
    m_fixture->ui.folderAnswers << tree.path("A");
    QList<PointerShape> pointerWhileReading;
    QStringList listed;
    // The hook runs for each folder listing. It records the pointer shape only the first time a
    // folder is seen, so folders A and A/B give exactly two entries. It returns 0 for every
    // folder.
    FailingListings::fault = [&](const QString& folder) {
        if (!listed.contains(folder)) {
            listed << folder;
            pointerWhileReading << window.busySigns().MousePointer();
        }
        return 0;
    };

    click("PushButton3");
    QCOMPARE(rows(), QStringList{file});
    QCOMPARE(pointerWhileReading,
             (QList<PointerShape>{PointerShape::Hourglass, PointerShape::Hourglass}));
    QCOMPARE(window.busySigns().MousePointer(), PointerShape::Default);
    // The hook is static and shared, so it is cleared here to keep later tests from running it.
    FailingListings::fault = {};
}

void TestListButtons::loadSampleFiles()
{
    QStringList samples;
    for (const char* name : {"one.ogg", "two.ogg"})
        samples << m_fixture->programFolder.file(QStringLiteral("Samples/") + QLatin1String(name));
    m_fixture->start(); // records the sample list
    click("PushButton8");
    QCOMPARE(rows(), samples);
    QCOMPARE(m_fixture->ui.boxTexts(),
             QStringList{"Would you like this software to open the folder where these sample "
                         "files are stored (so that you can view them before working with them)?"});
    // The one message box asks a question, so it offers Yes and No.
    QCOMPARE(m_fixture->ui.boxes[0].buttons, MessageButtons::YesNo);
}

QTEST_MAIN(TestListButtons)
#include "tst_list_buttons.moc"
