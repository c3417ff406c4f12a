/*
 * Holds the two output choices and the output folder, loads them from the settings store at start,
 * stores the user's changes and turns a source path into its result path. restore works through
 * setOption and setFolder. choose and setFolder write to the store; setOption does not.
 * optionsChanged and folderChanged fire only when the held state actually changes, so the window
 * can redraw from the getters.
 */
#include "logic/options/OutputOptions.h"

#include "logic/contracts/ErrorTrap.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/BrowseForFolder.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"

using namespace velloran;

namespace {
// The file's own name without its last extension: a dotted folder never
// shortens it, and a name that is only an extension (".ogg") keeps nothing.
QString withoutExtension(const QString& fileName)
{
    // "a.b.ogg" gives "a.b", and "song" stays "song".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 ? fileName.left(dot) : fileName;
}
} // namespace

OutputOptions::OutputOptions(SettingsStore& settings, UserInterface& ui)
    : m_settings(settings), m_ui(ui)
{
}

void OutputOptions::restore(ErrorTrap& trap, Environment& environment)
{
    trap.step(132, [&] {
        // When the store holds no folder, the desktop folder read as the default is written back
        // through setFolder.
        setFolder(m_settings.read(QLatin1String(SettingsKey::Text1), environment.desktopFolder()));
    });
    trap.step(134, [&] {
        // The defaults "1" and "0" select InFolder when neither option was stored; a stored text
        // that readBoolean cannot read throws inside the trap's step.
        setOption(
            OutputOption::InFolder,
            readBoolean(m_settings.read(QLatin1String(SettingsKey::Option1), QStringLiteral("1"))));
    });
    trap.step(136, [&] {
        // Because setOption(true) clears the other option, a store with both options set ends up
        // with BesideSource alone.
        setOption(
            OutputOption::BesideSource,
            readBoolean(m_settings.read(QLatin1String(SettingsKey::Option2), QStringLiteral("0"))));
    });
    if (trap.test(138, [&] { return isSelected(OutputOption::InFolder); }))
        trap.step(140, [&] { setFolderFrameEnabled(true); });
    else
        trap.step(142, [&] { setFolderFrameEnabled(false); });
}

void OutputOptions::choose(OutputOption option, const char* procedure)
{
    setOption(option, true);
    runReported(m_ui, TrapModule::Form1, procedure, [&] {
        // Both options are written, not just the clicked one, because setting one has cleared the
        // other.
        m_settings.write(QLatin1String(SettingsKey::Option1),
                         booleanText(isSelected(OutputOption::InFolder)));
        m_settings.write(QLatin1String(SettingsKey::Option2),
                         booleanText(isSelected(OutputOption::BesideSource)));
    });
    setFolderFrameEnabled(isSelected(OutputOption::InFolder));
}

void OutputOptions::setOption(OutputOption option, bool selected)
{
    // The change is built on a copy so it can be compared: selecting BesideSource while InFolder
    // is set gives {false, true}, while clearing InFolder leaves BesideSource as it was.
    std::array<bool, kOutputOptionCount> next = m_selected;
    if (selected)
        next.fill(false);
    next[index(option)] = selected;
    if (next == m_selected)
        return;
    m_selected = next;
    Q_EMIT optionsChanged();
}

void OutputOptions::setFolderFrameEnabled(bool enabled)
{
    if (m_folderFrameEnabled == enabled)
        return;
    m_folderFrameEnabled = enabled;
    Q_EMIT optionsChanged();
}

void OutputOptions::setFolder(const QString& text)
{
    // Repeated change events with the same text neither write nor emit.
    if (text == m_folder)
        return;
    m_folder = text;
    runReported(m_ui, TrapModule::Form1, "Text1_Change",
                [&] { m_settings.write(QLatin1String(SettingsKey::Text1), m_folder); });
    Q_EMIT folderChanged(m_folder);
}

void OutputOptions::browseFolder(QObject* owner)
{
    ErrorTrap trap(m_ui, TrapModule::Form1, "PushButton4_Click");
    QString startFolder;
    QString chosen;
    trap.step(100,
              [&] { startFolder = m_settings.read(QLatin1String(SettingsKey::LastFolderDot)); });
    trap.step(100, [&] {
        chosen = BrowseForFolder(m_ui, owner, QLatin1String(kBrowsePrompt), startFolder);
    });
    if (trap.test(102, [&] { return chosen.isEmpty(); }))
        return;
    trap.step(104, [&] { m_settings.write(QLatin1String(SettingsKey::LastFolderDot), chosen); });
    // A chosen folder without a trailing kSep gets one appended, so the folder text always ends in
    // a separator.
    if (trap.test(104, [&] { return !chosen.endsWith(kSep); }))
        trap.step(106, [&] { setFolder(chosen + kSep); });
    else
        trap.step(108, [&] { setFolder(chosen); });
}

std::optional<QString> OutputOptions::destinationFor(const QString& source) const
{
    // The result keeps the source's file name with its last extension replaced by ".mp3", so
    // "song.ogg" becomes "song.mp3". The folder and the name are joined with kSep, and the joined
    // path then goes through RemoveDoubleBackslashes.
    const QString name = withoutExtension(GetFileName(source)) + QStringLiteral(".mp3");
    if (isSelected(OutputOption::InFolder))
        return RemoveDoubleBackslashes(m_folder + kSep + name);
    if (isSelected(OutputOption::BesideSource))
        return RemoveDoubleBackslashes(GetFolderPart(source) + kSep + name);
    return std::nullopt;
}
