#pragma once

#include "logic/contracts/UserInterface.h"

namespace velloran {

class ApplicationTitle;

// The dialogs a person sees: message boxes, the file-open and folder dialogs
// and the text prompt, as Qt shows them.
class QtUserInterface final : public UserInterface
{
public:
    explicit QtUserInterface(const ApplicationTitle& applicationTitle);

    bool messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                    const QString& title) override;
    QString showOpen(QObject* owner, const OpenFileRequest& request) override;
    QString browseForFolder(QObject* owner, const QString& prompt,
                            const QString& startFolder) override;
    QString inputBox(QObject* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    bool openWithDesktop(const QString& target) override;

private:
    QString caption(const QString& title) const;

    const ApplicationTitle& m_applicationTitle;
};

} // namespace velloran
