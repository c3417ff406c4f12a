/*
 * Tests the add-files command against scripted dialogs and a fake window. The open dialog answers
 * with either one path or a folder followed by NUL-separated names. The rows are appended after an
 * existing row in the dialog's order, taken exactly as given and with no existence check. An
 * answer that is too long gives one OK box and no rows. An error thrown by the dialog ends in the
 * common error trap's box.
 */
#include "logic/contracts/ErrorTrap.h"
#include "logic/list/AddFiles.h"
#include "logic/list/FileListModel.h"
#include "platform/RuntimeError.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"

#include <QtTest>

using namespace velloran;

namespace {
const QString kTooMany = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

// The scripted dialogs, except that the open dialog fails with a given error.
class FailingOpenDialog final : public UserInterface
{
public:
    // Passes every call to the scripted interface, whose records the test reads, except showOpen,
    // which throws RuntimeError with the given number.
    explicit FailingOpenDialog(int error) : m_error(error) {}
    ScriptedUserInterface scripted;

    bool messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                    const QString& title) override
    {
        return scripted.messageBox(text, buttons, icon, title);
    }
    QString showOpen(QObject*, const OpenFileRequest&) override { throw RuntimeError(m_error); }
    QString browseForFolder(QObject* owner, const QString& prompt,
                            const QString& startFolder) override
    {
        return scripted.browseForFolder(owner, prompt, startFolder);
    }
    QString inputBox(QObject* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override
    {
        return scripted.inputBox(owner, prompt, title, defaultText);
    }
    bool openWithDesktop(const QString& target) override
    {
        return scripted.openWithDesktop(target);
    }

private:
    int m_error;
};
} // namespace

class TestAddFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void theRequest();
    void sameFileTwiceGivesTwoRows();
    void otherDialogErrorsTakeTheCommonTrap();
};

void TestAddFiles::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("boxes");
    // A NUL separates the folder from each name in a multi-file answer; the rows below join them
    // with "%".
    const QChar nul(0);
    QTest::newRow("cancel") << QString() << QStringList{} << QStringList{};
    QTest::newRow("one file") << "/m/a.ogg" << QStringList{"/m/a.ogg"} << QStringList{};
    QTest::newRow("one file is taken as it is")
        << "/m//a.ogg" << QStringList{"/m//a.ogg"} << QStringList{};
    QTest::newRow("two files in the dialog's order")
        << QString("/m" % nul % "b.ogg" % nul % "a.ogg") << QStringList{"/m/b.ogg", "/m/a.ogg"}
        << QStringList{};
    // A root folder gives "/x.ogg", not "//x.ogg".
    QTest::newRow("two files in the root") << QString("/" % nul % "x.ogg" % nul % "y.ogg")
                                           << QStringList{"/x.ogg", "/y.ogg"} << QStringList{};
    QTest::newRow("any extension, no existence test")
        << QString("/nowhere" % nul % "a.txt" % nul % "b")
        << QStringList{"/nowhere/a.txt", "/nowhere/b"} << QStringList{};
    // "/m" plus a NUL plus 29997 characters is 30000 characters, the maxFileSize checked in
    // theRequest; the test expects the too-many box and no new row.
    QTest::newRow("too many files")
        << QString("/m" % nul % QString(29997, u'n')) << QStringList{} << QStringList{kTooMany};
}

void TestAddFiles::answers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, boxes);
    ScriptedUserInterface ui;
    ui.openAnswers << answer;
    FakeWindowHost host;
    // The existing row shows that new paths are appended and do not replace the list.
    host.list.append("/earlier.ogg");
    addFiles(ui, host);

    QCOMPARE(host.list.rows(), QStringList{"/earlier.ogg"} + expected);
    QCOMPARE(ui.boxTexts(), boxes);
    // Every box, the too-many one included, is a plain OK box with no icon and no title.
    for (const ScriptedUserInterface::Box& box : std::as_const(ui.boxes)) {
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.title, QString());
    }
}

void TestAddFiles::theRequest()
{
    ScriptedUserInterface ui;
    FakeWindowHost host;
    // With the queue empty the first call is answered as a cancel, and both calls must still send
    // the same request.
    addFiles(ui, host); // cancelled
    addFiles(ui, host);
    QCOMPARE(ui.openRequests.size(), 2);
    for (const OpenFileRequest& request : std::as_const(ui.openRequests)) {
        QCOMPARE(request.fileName, QString());
        QCOMPARE(request.flags, 2621953u);
        QCOMPARE(request.dialogTitle,
                 QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
        QCOMPARE(request.filter, QStringLiteral("Ogg Files (*.ogg)|*.ogg|"));
        QCOMPARE(request.maxFileSize, 30000);
    }
    QVERIFY(ui.boxes.isEmpty());
}

void TestAddFiles::sameFileTwiceGivesTwoRows()
{
    ScriptedUserInterface ui;
    // The same path twice gives two rows, so the list does not check for a path it already holds.
    ui.openAnswers << "/m/a.ogg"
                   << "/m/a.ogg";
    FakeWindowHost host;
    addFiles(ui, host);
    addFiles(ui, host);
    QCOMPARE(host.list.rows(), (QStringList{"/m/a.ogg", "/m/a.ogg"}));
}

void TestAddFiles::otherDialogErrorsTakeTheCommonTrap()
{
    // showOpen throws here, and the test expects ErrorTrap::message's text in a box titled
    // "Application Error", with the list left empty.
    FailingOpenDialog ui(ErrorNumber::DeviceIoError);
    FakeWindowHost host;
    addFiles(ui, host);
    QCOMPARE(ui.scripted.boxTexts(),
             QStringList{ErrorTrap::message(
                 QStringLiteral("Device I/O error"),
                 QStringLiteral("in Kestrune2021/08/31.Form1.PushButton1_Click "), 112)});
    QCOMPARE(ui.scripted.boxes.first().title, QStringLiteral("Application Error"));
    QCOMPARE(host.list.count(), 0);
}

QTEST_GUILESS_MAIN(TestAddFiles)
#include "tst_add_files.moc"
