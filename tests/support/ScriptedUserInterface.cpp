/*
 * Each call records its arguments in the public lists and takes its answer from the front of the
 * matching queue. An empty queue gives false or an empty string.
 */
#include "support/ScriptedUserInterface.h"

#include "logic/list/FileDialogAnswer.h"

using namespace velloran;

bool ScriptedUserInterface::messageBox(const QString& text, MessageButtons buttons,
                                       MessageIcon icon, const QString& title)
{
    boxes.append({text, buttons, icon, title});
    // Runs after the box is recorded, so onBox already sees it in boxes.
    if (onBox)
        onBox(boxes.last());
    // A box with only OK returns true and uses no queued answer, so yesNoAnswers holds answers
    // only for boxes that offer a choice.
    if (buttons == MessageButtons::Ok)
        return true;
    return !yesNoAnswers.isEmpty() && yesNoAnswers.takeFirst();
}

QString ScriptedUserInterface::showOpen(QObject*, const OpenFileRequest& request)
{
    openRequests.append(request);
    const QString answer = openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    // The scripted answer also goes through checkFileDialogAnswerFits with the request's
    // maxFileSize.
    checkFileDialogAnswerFits(answer, request.maxFileSize);
    return answer;
}

QString ScriptedUserInterface::browseForFolder(QObject*, const QString& prompt,
                                               const QString& startFolder)
{
    folderPrompts.append(prompt);
    folderStarts.append(startFolder);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString ScriptedUserInterface::inputBox(QObject*, const QString& prompt, const QString&,
                                        const QString& defaultText)
{
    inputPrompts.append(prompt);
    inputDefaults.append(defaultText);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

bool ScriptedUserInterface::openWithDesktop(const QString& target)
{
    desktopOpened.append(target);
    // The target is recorded whatever desktopOpens says, so a test can check the attempt even when
    // it is set to fail.
    return desktopOpens;
}

QStringList ScriptedUserInterface::boxTexts() const
{
    QStringList texts;
    for (const Box& box : boxes)
        texts << box.text;
    return texts;
}
