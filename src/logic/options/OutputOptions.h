#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include <array>

namespace velloran {

// The places the results can go, each one of the window's option buttons.
enum class OutputOption
{
    InFolder,     // `Option1`: "Save results to this folder:", the folder in `Text1`
    BesideSource, // `Option2`: "Save results in folder of original file"
};
inline constexpr int kOutputOptionCount = 2;

class Environment;
class ErrorTrap;
class SettingsStore;
class UserInterface;

// Where the results go: "Save results to this folder:" (`Option1`) with the
// folder in `Text1`, or "Save results in folder of original file" (`Option2`).
// Both options may be clear. A change the user makes is stored the moment it
// is made; the window shows what this holds.
class OutputOptions final : public QObject
{
    Q_OBJECT

public:
    // A store that fails is reported through `ui`, as the handler that
    // changed the value.
    OutputOptions(SettingsStore& settings, UserInterface& ui);

    bool isSelected(OutputOption option) const { return m_selected[index(option)]; }
    const QString& folder() const { return m_folder; }
    // The frame around the folder box and its browse button.
    bool folderFrameEnabled() const { return m_folderFrameEnabled; }

    // The last statements of Form_Load (labels 132 to 142): the options and
    // the folder as the store holds them, the desktop folder when it holds none.
    void restore(ErrorTrap& trap, Environment& environment);

    // Option1_Click, Option2_Click: the option chosen, both stored, the folder
    // box enabled with the first. `procedure` names the handler in a
    // failure's report.
    void choose(OutputOption option, const char* procedure);
    // Setting an option clears the others; clearing one leaves the others
    // alone. Nothing is stored: only a click stores the options.
    void setOption(OutputOption option, bool selected);

    // Text1_Change: the folder text, stored when it differs from the one held.
    void setFolder(const QString& text);

    // PushButton4_Click: the folder dialog owned by `owner`, starting where it
    // last ended; the chosen folder becomes the folder text with a separator
    // at its end.
    void browseFolder(QObject* owner);

    // Where the result of `source` goes; nothing when neither option is chosen.
    std::optional<QString> destinationFor(const QString& source) const;

Q_SIGNALS:
    void optionsChanged();
    void folderChanged(const QString& folder);

private:
    void setFolderFrameEnabled(bool enabled);
    static int index(OutputOption option) { return int(option); }

    SettingsStore& m_settings;
    UserInterface& m_ui;
    std::array<bool, kOutputOptionCount> m_selected = {};
    bool m_folderFrameEnabled = true;
    QString m_folder;
};

} // namespace velloran
