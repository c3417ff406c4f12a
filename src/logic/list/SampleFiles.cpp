/*
 * Records which files in the program's Samples folder count as samples, and later adds them to the
 * file list. RecordSampleList joins their full paths with '|', scrambles the result and stores it
 * under the Snapshot key. LoadSampleFiles reads that value back, unscrambles and splits it, and
 * appends the paths that exist and are not listed yet. Both sides use the same key and separator,
 * so changing either on one side alone leaves the stored list unreadable.
 */
#include "logic/list/SampleFiles.h"

#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/contracts/WindowHost.h"
#include "logic/fsutil/FileOps.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/AddFolder.h"
#include "logic/list/FileListModel.h"
#include "logic/list/Scramble.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"

#include <QSet>

using namespace velloran;

namespace {
const QString kKey = QStringLiteral("lanterns");
const QString kSnapshot = QLatin1String(SettingsKey::Snapshot);
const QChar kListSeparator = u'|';

QString sampleFolder(const Environment& environment)
{
    return environment.programFolder() + kSep + QStringLiteral("Samples") + kSep;
}
} // namespace

void RecordSampleList(Environment& environment, SettingsStore& settings)
{
    const QString folder = sampleFolder(environment);
    const QStringList names = ListFilesInFolder(folder, QStringLiteral("*.*"));
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << folder + name;
    settings.write(kSnapshot,
                   ScrambleText(paths.join(kListSeparator), kKey, &environment.eventPass()));
}

void LoadSampleFiles(UserInterface& ui, SettingsStore& settings, Environment& environment,
                     FileListModel& list)
{
    const QString text = UnscrambleText(settings.read(kSnapshot, QStringLiteral("False")), kKey,
                                        &environment.eventPass());
    // An empty text gives no pieces instead of one empty piece; empty pieces between separators
    // are kept here.
    const QStringList pieces =
        text.isEmpty() ? QStringList() : text.split(kListSeparator, Qt::KeepEmptyParts);
    // One walk through the rows, instead of one per sample.
    QSet<QString> listed = list.rowsAmong(pieces);
    QStringList rows;
    for (const QString& piece : pieces) {
        if (FileExists(piece) && !listed.contains(piece)) {
            listed.insert(piece);
            rows << piece;
        }
    }
    // Every new row goes in with a single insertion.
    list.appendRows(rows);

    if (ui.messageBox(QStringLiteral("Would you like this software to open the folder where "
                                     "these sample files are stored (so that you can view them "
                                     "before working with them)?"),
                      MessageButtons::YesNo, MessageIcon::None, QString()))
        ui.openWithDesktop(sampleFolder(environment));
}

void velloran::addSampleFiles(UserInterface& ui, SettingsStore& settings, Environment& environment,
                              WindowHost& host)
{
    ErrorTrap trap(ui, TrapModule::Form1, "PushButton8_Click");
    trap.step(100, [&] { LoadSampleFiles(ui, settings, environment, host.rows()); });
}
