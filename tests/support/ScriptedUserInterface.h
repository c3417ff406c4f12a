#pragma once

#include "logic/contracts/UserInterface.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace velloran {

// Records every box and dialog and answers from scripted queues. An empty
// queue answers "cancel" (No, empty text).
class ScriptedUserInterface final : public UserInterface
{
public:
    struct Box
    {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
        QString title;
    };

    QList<Box> boxes;
    QList<bool> yesNoAnswers;
    QStringList openAnswers; // packed answers of the open dialog
    QList<OpenFileRequest> openRequests;
    QStringList folderAnswers;
    QStringList folderStarts; // start folder of every browse
    QStringList folderPrompts;
    QStringList inputAnswers;
    QStringList inputPrompts;
    QStringList inputDefaults;
    QStringList desktopOpened;
    bool desktopOpens = true;
    // Runs while a box is "open", e.g. to act during a modal moment.
    std::function<void(const Box&)> onBox;

    bool messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                    const QString& title) override;
    QString showOpen(QObject* owner, const OpenFileRequest& request) override;
    QString browseForFolder(QObject* owner, const QString& prompt,
                            const QString& startFolder) override;
    QString inputBox(QObject* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    bool openWithDesktop(const QString& target) override;

    QStringList boxTexts() const;
};

} // namespace velloran
