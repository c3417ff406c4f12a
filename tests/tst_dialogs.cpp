/*
 * Tests the dialog helpers and QtUserInterface. It covers packing and splitting file-dialog
 * answers joined by NUL characters, the answer-length check against a buffer size, turning
 * pipe-separated filter strings into Qt name filters, and the real message box, folder browser,
 * open-file dialog and input box. Each call to a real dialog blocks, so onNextDialog is armed
 * first. It waits for the modal widget, records what it shows, then clicks a button, accepts or
 * rejects, and so lets the call return with its answer.
 */
#include "app/QtUserInterface.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/list/BrowseForFolder.h"
#include "logic/list/FileDialogAnswer.h"
#include "platform/RuntimeError.h"
#include "support/TempTree.h"

#include <functional>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace velloran;

namespace {

// Runs `act` on the next modal dialog as soon as it is up.
void onNextDialog(std::function<void(QWidget*)> act)
{
    // Parented to qApp so it outlives this function. With a 0 interval it checks on every pass of
    // the event loop, and it deletes itself once a dialog is found.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            // act runs after stop, so it runs once, for the first modal widget seen.
            act(dialog);
        }
    });
    poll->start(0);
}

// A one-character string holding NUL, the separator inside file-dialog answers.
QString nul()
{
    return QString(QChar(u'\0'));
}

} // namespace

class TestDialogs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packAnswer_data();
    void packAnswer();
    void splitAnswer_data();
    void splitAnswer();
    void answerMustFitItsBuffer();
    void nameFilters_data();
    void nameFilters();

    void messageBox_data();
    void messageBox();
    void browseForFolder_data();
    void browseForFolder();
    void showOpen_data();
    void showOpen();
    void inputBox_data();
    void inputBox();

private:
    ApplicationTitle m_title;
};

// A single path is packed as it is. Several paths become their shared folder, then each name after
// a NUL. The root stays "/", and blanks inside names are kept.
void TestDialogs::packAnswer_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("packed");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one file") << QStringList{"/m/a.ogg"} << "/m/a.ogg";
    QTest::newRow("two files") << QStringList{"/m/a.ogg", "/m/b.ogg"}
                               << "/m" + nul() + "a.ogg" + nul() + "b.ogg";
    QTest::newRow("two files in the root")
        << QStringList{"/x.ogg", "/y.ogg"} << "/" + nul() + "x.ogg" + nul() + "y.ogg";
    QTest::newRow("names with blanks") << QStringList{"/m n/ a.ogg", "/m n/b .ogg"}
                                       << "/m n" + nul() + " a.ogg" + nul() + "b .ogg";
}

void TestDialogs::packAnswer()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, packed);
    QCOMPARE(packFileDialogAnswer(paths), packed);
}

void TestDialogs::splitAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one path") << "/m/a.ogg" << QStringList{"/m/a.ogg"};
    QTest::newRow("folder and names")
        << "/m" + nul() + "a.ogg" + nul() + "b.ogg" << QStringList{"/m", "a.ogg", "b.ogg"};
    QTest::newRow("blanks are kept")
        << " /m " + nul() + " a.ogg " << QStringList{" /m ", " a.ogg "};
    // Three NULs give four parts: empty leading, middle and trailing parts are all kept.
    QTest::newRow("empty parts are kept")
        << nul() + "a" + nul() + nul() << QStringList{"", "a", "", ""};
}

void TestDialogs::splitAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, parts);
    QCOMPARE(splitFileDialogAnswer(answer), parts);
}

void TestDialogs::answerMustFitItsBuffer()
{
    // 29999 characters fit a size of 30000, but 30000 do not, so an answer must be strictly
    // shorter than the buffer size.
    checkFileDialogAnswerFits(QString(29999, u'a'), 30000);
    try {
        checkFileDialogAnswerFits(QString(30000, u'a'), 30000);
        QFAIL("a full buffer was accepted");
    } catch (const RuntimeError& error) {
        QCOMPARE(error.number(), ErrorNumber::FileNameBufferTooSmall);
    }
}

void TestDialogs::nameFilters_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("the add-files filter")
        << "Ogg Files (*.ogg)|*.ogg|" << QStringList{"Ogg Files (*.ogg)"};
    // Description and pattern alternate between pipes. Patterns split on ';' are joined with
    // spaces in brackets. A description that already carries its brackets, as in the first row, is
    // kept as it is, and a trailing pipe adds no filter.
    QTest::newRow("description without patterns")
        << "Audio|*.ogg;*.oga|All|*.*" << QStringList{"Audio (*.ogg *.oga)", "All (*.*)"};
    QTest::newRow("none") << "" << QStringList{};
}

void TestDialogs::nameFilters()
{
    QFETCH(QString, windows);
    QFETCH(QStringList, qt);
    QCOMPARE(fileDialogNameFilters(windows), qt);
}

void TestDialogs::messageBox_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("result");
    QTest::newRow("error box") << MessageButtons::Ok << "Application Error" << int(QMessageBox::Ok)
                               << "Application Error" << true;
    // An empty title makes the box use the application title.
    QTest::newRow("no title: the application title")
        << MessageButtons::Ok << "" << int(QMessageBox::Ok) << "Velloran Test" << true;
    QTest::newRow("yes") << MessageButtons::YesNo << "" << int(QMessageBox::Yes) << "Velloran Test"
                         << true;
    QTest::newRow("no") << MessageButtons::YesNo << "" << int(QMessageBox::No) << "Velloran Test"
                        << false;
}

void TestDialogs::messageBox()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(QString, title);
    QFETCH(int, press);
    QFETCH(QString, caption);
    QFETCH(bool, result);
    m_title.setText(QStringLiteral("Velloran Test"));
    QtUserInterface ui(m_title);

    QString shownCaption;
    QString shownText;
    QMessageBox::StandardButtons shownButtons;
    QFontInfo shownFont{QFont()};
    onNextDialog([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return;
        shownCaption = box->windowTitle();
        shownText = box->text();
        shownButtons = box->standardButtons();
        shownFont = QFontInfo(box->font());
        box->button(QMessageBox::StandardButton(press))->click();
    });
    // Line ends arrive as CR LF and as lone CRs; the tag stays in the text.
    const bool answer = ui.messageBox(QStringLiteral("first\r\nsecond <b>x</b>\r\rlast"), buttons,
                                      MessageIcon::Exclamation, title);
    QCOMPARE(answer, result);
    QCOMPARE(shownCaption, caption);
    // CR LF and lone CR both become LF, so the "\r\r" gives two line breaks. The markup is kept as
    // it is.
    QCOMPARE(shownText, QStringLiteral("first\nsecond <b>x</b>\n\nlast"));
    // MessageButtons::Ok shows only Ok; YesNo shows Yes and No.
    QCOMPARE(shownButtons, buttons == MessageButtons::Ok
                               ? QMessageBox::StandardButtons(QMessageBox::Ok)
                               : QMessageBox::Yes | QMessageBox::No);
    // A system with no proportional sans-serif font draws boxes in a monospace one.
    QVERIFY2(!shownFont.fixedPitch(), qPrintable(shownFont.family()));
}

void TestDialogs::browseForFolder_data()
{
    QTest::addColumn<QString>("start"); // relative to the tree; "/" the root
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start folder picked") << "Music" << true << "Music";
    QTest::newRow("cancel") << "Music" << false << "";
    QTest::newRow("root") << "/" << true << "/";
}

void TestDialogs::browseForFolder()
{
    QFETCH(QString, start);
    QFETCH(bool, accept);
    QFETCH(QString, expected);
    TempTree tree;
    tree.folder(QStringLiteral("Music/Rock"));
    const auto inTree = [&](const QString& relative) {
        // "/" and the empty string pass through unchanged. Everything else is resolved inside the
        // tree, so "cancel" expects an empty answer.
        return relative == QLatin1String("/") || relative.isEmpty() ? relative
                                                                    : tree.path(relative);
    };
    QtUserInterface ui(m_title);

    QString shownTitle;
    QStringList preselected;
    onNextDialog([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        shownTitle = files->windowTitle();
        preselected = files->selectedFiles();
        // QFileDialog's own accept is not public, so it is called through QDialog. It still runs
        // the file dialog's override.
        accept ? static_cast<QDialog*>(files)->accept() : files->reject();
    });
    const QString chosen =
        BrowseForFolder(ui, nullptr, QStringLiteral("Please select folder:"), inTree(start));
    QCOMPARE(chosen, inTree(expected));
    QCOMPARE(shownTitle, QStringLiteral("Please select folder:"));
    // The dialog opens with the start folder already selected.
    QCOMPARE(preselected, QStringList{inTree(start)});
}

void TestDialogs::showOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maxFileSize");
    QTest::addColumn<QStringList>("expectedParts"); // relative names; first the folder
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("one file") << "a.ogg" << 30000 << QStringList{"a.ogg"} << false;
    // Two quoted names give the folder first (the tree root), then each name. With a size of 10,
    // the same answer does not fit and throws.
    QTest::newRow("two files") << "\"a.ogg\" \"b.ogg\"" << 30000
                               << QStringList{"", "a.ogg", "b.ogg"} << false;
    QTest::newRow("cancel") << "" << 30000 << QStringList{} << false;
    QTest::newRow("too long for the buffer")
        << "\"a.ogg\" \"b.ogg\"" << 10 << QStringList{} << true;
}

void TestDialogs::showOpen()
{
    QFETCH(QString, typed);
    QFETCH(int, maxFileSize);
    QFETCH(QStringList, expectedParts);
    QFETCH(bool, tooLong);
    TempTree tree;
    tree.file(QStringLiteral("a.ogg"));
    tree.file(QStringLiteral("b.ogg"));
    QtUserInterface ui(m_title);
    OpenFileRequest request;
    request.dialogTitle =
        QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    request.filter = QStringLiteral("Ogg Files (*.ogg)|*.ogg|");
    request.maxFileSize = maxFileSize;

    QString shownTitle;
    QStringList shownFilters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    onNextDialog([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        shownTitle = files->windowTitle();
        shownFilters = files->nameFilters();
        mode = files->fileMode();
        if (typed.isEmpty()) {
            files->reject();
            return;
        }
        files->setDirectory(tree.root());
        // Relies on the dialog Qt draws itself, whose file name field has this object name. Quoted
        // names select several files.
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog*>(files)->accept();
    });

    QString answer;
    try {
        answer = ui.showOpen(nullptr, request);
        QVERIFY(!tooLong);
    } catch (const RuntimeError& error) {
        QVERIFY(tooLong);
        QCOMPARE(error.number(), ErrorNumber::FileNameBufferTooSmall);
    }
    QCOMPARE(shownTitle, request.dialogTitle);
    QCOMPARE(shownFilters, QStringList{QStringLiteral("Ogg Files (*.ogg)")});
    // The dialog lets the user select only files that exist, and several at once.
    QCOMPARE(mode, QFileDialog::ExistingFiles);

    // A single part is expected as its full path; several parts as the tree root followed by the
    // names.
    QStringList expected;
    if (expectedParts.size() == 1)
        expected << tree.path(expectedParts.first());
    else if (!expectedParts.isEmpty())
        expected << tree.root() << expectedParts.mid(1);
    // After a cancel or a throw, answer stays empty, and splitting it gives an empty list.
    QCOMPARE(splitFileDialogAnswer(answer), expected);
}

void TestDialogs::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typed") << true << "flac";
    QTest::newRow("cancel") << false << "";
}

void TestDialogs::inputBox()
{
    QFETCH(bool, accept);
    QFETCH(QString, expected);
    m_title.setText(QStringLiteral("Velloran Test"));
    QtUserInterface ui(m_title);
    QString shownTitle;
    QString shownDefault;
    onNextDialog([&](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (!input)
            return;
        shownTitle = input->windowTitle();
        shownDefault = input->textValue();
        input->setTextValue(QStringLiteral("flac"));
        // The text is changed before rejecting, so the cancel row shows that a cancel returns an
        // empty string and not the typed text.
        accept ? input->accept() : input->reject();
    });
    // No title is passed, so the caption falls back to the application title. "ogg" is the text
    // the box starts with.
    QCOMPARE(ui.inputBox(nullptr, QStringLiteral("Extension?"), QString(), QStringLiteral("ogg")),
             expected);
    QCOMPARE(shownTitle, QStringLiteral("Velloran Test"));
    QCOMPARE(shownDefault, QStringLiteral("ogg"));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
