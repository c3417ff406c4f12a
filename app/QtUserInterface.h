#pragma once

#include "app/UserInterface.h"

class ApplicationTitle;

// The dialogs a person sees: message boxes, the file-open and folder dialogs
// and the text prompt, as Qt shows them.
class QtUserInterface final : public UserInterface
{
public:
    explicit QtUserInterface(const ApplicationTitle& applicationTitle);

    bool messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                    const QString& title) override;
    QString showOpen(QWidget* owner, const OpenFileRequest& request) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& startFolder) override;
    QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    bool openWithDesktop(const QString& target) override;

private:
    QString caption(const QString& title) const;

    const ApplicationTitle& m_applicationTitle;
};
