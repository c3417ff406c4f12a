#pragma once

#include <QList>
#include <QSet>
#include <QString>

class Environment;
class RunHost;
class Shell;
class UserInterface;

namespace RunMessage {
inline constexpr auto Done = "Done.";
inline constexpr auto NoFiles = "No files added.";
inline constexpr auto NoFolder = "Folder does not exist. Please select another folder.";
inline constexpr auto AnotherRun =
    "Another conversion is running. Please wait until it has finished.";
} // namespace RunMessage

// Why one item produced no MP3 at its destination.
enum class ItemFailure
{
    Unreadable,
    NotConverted,
    NotStarted,
    DestinationReadOnly,
    DestinationFolderMissing,
    DestinationWriteFailed,
    NoOutputFolder,
    WouldReplaceSource,
};

QString describe(ItemFailure failure);

// The "Start Converting" command: converts every row of the list through the
// tool kit in the work folder, one item after the other.
class ConversionRun final
{
public:
    ConversionRun(RunHost& host, UserInterface& ui, Shell& shell, const Environment& environment);

    // The blocking pause before each item; tests set 0.
    void setPauseMilliseconds(int ms) { m_pauseMs = ms; }

    void PushButton2_Click();

private:
    struct Failure
    {
        QString source;
        ItemFailure reason;
    };
    struct Renamed
    {
        QString source;
        QString savedAs;
    };

    void runItems(class ErrorTrap& trap);
    void convertItem(class ErrorTrap& trap, const QString& T, const QString& commandText, int row);
    QString closingMessage(int itemCount) const;
    QString uniqueDestination(const QString& destination);

    RunHost& m_host;
    UserInterface& m_ui;
    Shell& m_shell;
    const Environment& m_environment;
    int m_pauseMs = 3000;

    // Per run.
    QString m_sourcePath;
    QString m_destinationPath;
    QList<Failure> m_failures;
    QList<Renamed> m_renamed;
    QSet<QString> m_savedThisRun;
};
