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
        setFolder(m_settings.read(QLatin1String(SettingsKey::Text1), environment.desktopFolder()));
    });
    trap.step(134, [&] {
        setOption(1, readBoolean(m_settings.read(QLatin1String(SettingsKey::Option1),
                                                 QStringLiteral("1"))));
    });
    trap.step(136, [&] {
        setOption(2, readBoolean(m_settings.read(QLatin1String(SettingsKey::Option2),
                                                 QStringLiteral("0"))));
    });
    if (trap.test(138, [&] { return m_option1; }))
        trap.step(140, [&] { setFolderFrameEnabled(true); });
    else
        trap.step(142, [&] { setFolderFrameEnabled(false); });
}

void OutputOptions::choose(int option, const char* procedure)
{
    setOption(option, true);
    runReported(m_ui, TrapModule::Form1, procedure, [&] {
        m_settings.write(QLatin1String(SettingsKey::Option1), booleanText(m_option1));
        m_settings.write(QLatin1String(SettingsKey::Option2), booleanText(m_option2));
    });
    setFolderFrameEnabled(m_option1);
}

void OutputOptions::setOption(int option, bool selected)
{
    bool& chosen = option == 1 ? m_option1 : m_option2;
    bool& other = option == 1 ? m_option2 : m_option1;
    if (chosen == selected && !(selected && other))
        return;
    chosen = selected;
    if (selected)
        other = false;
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
    if (trap.test(104, [&] { return !chosen.endsWith(kSep); }))
        trap.step(106, [&] { setFolder(chosen + kSep); });
    else
        trap.step(108, [&] { setFolder(chosen); });
}

std::optional<QString> OutputOptions::destinationFor(const QString& source) const
{
    const QString name = withoutExtension(GetFileName(source)) + QStringLiteral(".mp3");
    if (m_option1)
        return RemoveDoubleBackslashes(m_folder + kSep + name);
    if (m_option2)
        return RemoveDoubleBackslashes(GetFolderPart(source) + kSep + name);
    return std::nullopt;
}
