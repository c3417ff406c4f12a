#include "app/QtUserInterface.h"

#include "logic/contracts/ApplicationTitle.h"
#include "logic/list/FileDialogAnswer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

using namespace velloran;

namespace {

// The messages break lines the Windows way, also with a bare CR ("\r\r"
// before the support request); Qt breaks only at LF.
QString displayText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QWidget* ownerOrActive(QObject* owner)
{
    auto* window = qobject_cast<QWidget*>(owner);
    return window ? window : QApplication::activeWindow();
}

// The window a dialog returns to: its owner's, else the program's window on
// the screen (a box raised while none was active has no owner).
QWidget* returnWindow(const QDialog& dialog)
{
    if (QWidget* owner = dialog.parentWidget())
        return owner->window();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &dialog && window->isVisible() && !qobject_cast<QDialog*>(window))
            return window;
    }
    return nullptr;
}

bool takesFocus(const QWidget* control)
{
    return control && control->isVisible() && control->isEnabled();
}

// Runs a dialog and gives the keyboard back to where it was. Left to the
// window manager, the focus has been seen lost after a dialog closed while a
// screen reader ran: no control took the next key. The window asks for it
// back itself.
int execReturningFocus(QDialog& dialog)
{
    const QPointer<QWidget> window = returnWindow(dialog);
    const QPointer<QWidget> focused = window ? window->focusWidget() : nullptr;
    const int answer = dialog.exec();
    if (!window || !window->isVisible())
        return answer;
    QWidget* control = focused.data();
    if (!takesFocus(control))
        control = window->focusWidget();
    for (QWidget* next = window->nextInFocusChain(); !takesFocus(control) && next != window;
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus)
            control = next;
    }
    if (takesFocus(control))
        control->setFocus(Qt::ActiveWindowFocusReason);
    window->activateWindow();
    return answer;
}

} // namespace

QtUserInterface::QtUserInterface(const ApplicationTitle& applicationTitle)
    : m_applicationTitle(applicationTitle)
{
}

QString QtUserInterface::caption(const QString& title) const
{
    return title.isEmpty() ? m_applicationTitle.text() : title;
}

bool QtUserInterface::messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                                 const QString& title)
{
    const auto standardButtons = buttons == MessageButtons::YesNo
                                     ? QMessageBox::Yes | QMessageBox::No
                                     : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(boxIcon(icon), caption(title), displayText(text), standardButtons,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const int answer = execReturningFocus(box);
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

QString QtUserInterface::showOpen(QObject* owner, const OpenFileRequest& request)
{
    QFileDialog dialog(ownerOrActive(owner), caption(request.dialogTitle));
    // Qt has no multi-selection that also takes names of files that do not
    // exist; picking existing files is what the command is for.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = fileDialogNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (execReturningFocus(dialog) != QDialog::Accepted)
        return {};
    const QString answer = packFileDialogAnswer(dialog.selectedFiles());
    checkFileDialogAnswerFits(answer, request.maxFileSize);
    return answer;
}

QString QtUserInterface::browseForFolder(QObject* owner, const QString& prompt,
                                         const QString& startFolder)
{
    QFileDialog dialog(ownerOrActive(owner), prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(startFolder);
    if (!startFolder.isEmpty() && start.isDir() && !start.isRoot()) {
        // Open at the parent with the start folder selected, so it is seen.
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    } else if (!startFolder.isEmpty()) {
        dialog.setDirectory(startFolder);
    }
    if (execReturningFocus(dialog) != QDialog::Accepted)
        return {};
    const QString chosen = dialog.selectedFiles().value(0);
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
}

QString QtUserInterface::inputBox(QObject* owner, const QString& prompt, const QString& title,
                                  const QString& defaultText)
{
    QInputDialog dialog(ownerOrActive(owner));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption(title));
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(defaultText);
    if (execReturningFocus(dialog) != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

bool QtUserInterface::openWithDesktop(const QString& target)
{
    const QUrl url =
        QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}
