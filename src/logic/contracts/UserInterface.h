#pragma once

#include <QString>
#include <QtGlobal>

class QObject;

namespace velloran {

enum class MessageIcon
{
    None,
    Exclamation,
    Question,
    Information,
    Critical
};
enum class MessageButtons
{
    Ok,
    YesNo
};

// What the add-files command asks of the file-open dialog.
struct OpenFileRequest
{
    QString fileName;
    quint32 flags = 0;
    QString dialogTitle;
    QString filter;
    int maxFileSize = 30000;
};

// Everything a person sees and answers. The program uses Qt dialogs; tests
// script the answers and record what was shown.
class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // Modal box; returns true for OK or Yes. An empty title means the
    // application title.
    virtual bool messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                            const QString& title) = 0;

    // The open dialog's answer packed as the Windows dialog packs it: one full
    // path, or the folder then each name, separated by NUL; empty on cancel.
    // Throws RuntimeError 20476 when the answer does not fit maxFileSize.
    virtual QString showOpen(QObject* owner, const OpenFileRequest& request) = 0;

    // The chosen folder ("/" for the root, others without a trailing
    // separator), or empty on cancel.
    virtual QString browseForFolder(QObject* owner, const QString& prompt,
                                    const QString& startFolder) = 0;

    // The typed text, or empty on cancel. An empty title means the application title.
    virtual QString inputBox(QObject* owner, const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;

    // Hands a folder or a web address to the desktop; false when nothing could open it.
    virtual bool openWithDesktop(const QString& target) = 0;
};

} // namespace velloran
