#include "logic/list/AddFiles.h"

#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/contracts/WindowHost.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/FileDialogAnswer.h"
#include "logic/list/FileListModel.h"
#include "platform/RuntimeError.h"

using namespace velloran;

namespace {
// OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_LONGNAMES | OFN_READONLY
constexpr quint32 kDialogFlags = 0x280201;
} // namespace

void velloran::addFiles(UserInterface& ui, WindowHost& host)
{
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton1_Click");
    FileListModel& list = host.rows();
    // No file preselected: an empty answer then means cancel. The size limit
    // is the window's dialog's, not this command's.
    OpenFileRequest request;
    request.fileName = QString();
    request.flags = kDialogFlags;
    request.dialogTitle =
        QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    request.filter = QStringLiteral("Ogg Files (*.ogg)|*.ogg|");

    QString answer;
    // Too long an answer has its own message and ends the command; every other
    // error takes the common way.
    bool tooMany = false;
    trap.step(112, [&] {
        try {
            answer = ui.showOpen(host.ownerWindow(), request);
        } catch (const RuntimeError& error) {
            if (error.number() != ErrorNumber::FileNameBufferTooSmall)
                throw;
            tooMany = true;
        }
    });
    if (tooMany) {
        ui.messageBox(QStringLiteral("You've selected too many files to add.") +
                          QStringLiteral("\r\r") +
                          QStringLiteral("Please try adding via the \"Add All\" button."),
                      MessageButtons::Ok, MessageIcon::None, QString());
        return;
    }

    if (trap.test(114, [&] { return answer.isEmpty(); }))
        return;
    QStringList parts;
    trap.step(116, [&] { parts = splitFileDialogAnswer(answer); });
    if (trap.test(118, [&] { return parts.size() == 1; })) {
        trap.step(122, [&] { list.append(parts.first()); });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString path;
        trap.step(136, [&] { path = parts[0] + kSep + parts[i]; });
        // A root folder would otherwise give a doubled separator.
        trap.step(138, [&] { path = RemoveDoubleBackslashes(path); });
        trap.step(140, [&] { list.append(path); });
    }
}
