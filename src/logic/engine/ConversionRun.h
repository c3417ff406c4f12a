#pragma once

#include "logic/engine/ResultCheck.h"
#include "logic/engine/Tags.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velloran {

class Environment;
class ErrorTrap;
class Shell;
class UserInterface;
class WindowHost;

namespace RunMessage {
inline constexpr auto Done = "Done.";
inline constexpr auto NoFiles = "No files added.";
inline constexpr auto NoFolder = "Folder does not exist. Please select another folder.";
inline constexpr auto AnotherRun =
    "Another conversion is running. Please wait until it has finished.";
} // namespace RunMessage

// The designed pause before each item, in milliseconds; tests set 0.
inline constexpr int kConversionPauseMs = 3000;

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
    NotRegularFile,
    InWorkFolder,
    DestinationFolderNotWritable,
    WorkFolderFull,
    EmptyFile,
    OggOpus,
    OggFlac,
    OggSpeex,
    NoAudio,
    TooManyChannels,
};

// In plain words; `detail` names the folder a failure concerns, or the
// number of channels.
QString describe(ItemFailure failure, const QString& detail = {});

// What one click of "Start Converting" has to tell at its end: the items that
// produced no MP3, and the results saved under a new name.
class RunReport final
{
public:
    // `item` names the source, or the row when its path could not be read.
    void addFailure(const QString& item, ItemFailure reason, const QString& folder = {});
    // A result saved without some of its source's tags.
    void addPartlyTagged(const QString& source);
    // A result saved at `destination`; `savedAs` differs when it was renamed.
    void addSaved(const QString& source, const QString& destination, const QString& savedAs);
    // Where the result of `source` goes: the destination itself, unless a
    // result of another source was saved there in this run; then the first
    // "name (k).mp3" that is neither on disk nor a result of this run.
    QString uniqueDestination(const QString& destination, const QString& source) const;
    // "Done.", then what went wrong, if anything.
    QString closingMessage(int itemCount) const;

private:
    struct Failure
    {
        QString item;
        ItemFailure reason;
        QString folder;
    };
    struct Renamed
    {
        QString source;
        QString savedAs;
    };
    QList<Failure> m_failures;
    QList<Renamed> m_renamed;
    QStringList m_partlyTagged;
    // Each saved result and the source it came from.
    QHash<QString, QString> m_saved;
};

// The "Start Converting" command: converts every row of the list through the
// tool kit in the work folder, one item after the other.
class ConversionRun final
{
public:
    ConversionRun(WindowHost& host, UserInterface& ui, Shell& shell, Environment& environment);

    void setPauseMilliseconds(int ms) { m_pauseMs = ms; }

    void PushButton2_Click();

private:
    // One row on its way through the stages.
    struct Item
    {
        int row = 0;
        QString source;
        std::optional<ItemFailure> failure;
        // What a failure's report names besides the item: a folder, a count.
        QString failureDetail;
        OggVorbisProbe probe;
        SourceTags tags;
        std::optional<QString> destination;
    };

    void runItems(ErrorTrap& trap);
    // The folder the work files go to: T, or a private folder in it when a
    // listed file lies in T under a work file's name (it must stay untouched);
    // empty when that folder cannot be had.
    QString workFilesFolder(const QString& T, int rowCount, QSet<QString>& listedWorkFiles) const;
    void convertItem(ErrorTrap& trap, const QString& T, int row, velloran::RunReport& report,
                     const QSet<QString>& listedWorkFiles);
    // The stages of one item, in their order.
    void showItem(ErrorTrap& trap, Item& item);
    void stageItem(ErrorTrap& trap, const QString& T, Item& item);
    void runScript(ErrorTrap& trap, const QString& T, Item& item);
    void findDestination(ErrorTrap& trap, Item& item);
    void saveResult(ErrorTrap& trap, const QString& T, Item& item, velloran::RunReport& report);
    void whyNotConverted(const QString& T, Item& item) const;
    QString tagModuleFolder() const;

    WindowHost& m_host;
    UserInterface& m_ui;
    Shell& m_shell;
    Environment& m_environment;
    int m_pauseMs = kConversionPauseMs;
};

} // namespace velloran
