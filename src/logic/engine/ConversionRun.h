#pragma once

#include "logic/engine/ItemFailure.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/RunMessages.h"
#include "logic/engine/Tags.h"
#include "logic/list/FileListModel.h"
#include "platform/FileHandle.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace velloran {

class Environment;
class ErrorTrap;
class OutputOptions;
class RunLock;
class ResultNames;
class RunReport;
class SaveRecord;
class Shell;
class UserInterface;
class WindowHost;

// The designed pause before each item, in milliseconds; tests set 0.
inline constexpr int kConversionPauseMs = 3000;

// What the progress bar says when no run is going on.
inline constexpr auto kProgressIdleText = "Progress Bar";

// The "Start Converting" command: converts every row of the list through the
// tool kit in the work folder, one item after the other.
class ConversionRun final : public QObject
{
    Q_OBJECT

public:
    ConversionRun(WindowHost& host, const OutputOptions& options, UserInterface& ui, Shell& shell,
                  Environment& environment);

    void setPauseMilliseconds(int ms) { m_pauseMs = ms; }

    // The trapped procedure of the "Start Converting" button.
    void convertList();

    // The program ends: the tools of a run in the middle end first, then the
    // work files go, unless another program's run uses the folder.
    void endWithProgram();

Q_SIGNALS:
    // An unrounded percentage.
    void progressChanged(double percent);
    void progressTextChanged(const QString& text);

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
        // The work folder had less room than the conversion needs.
        bool roomShort = false;
    };

    // What the items of a run leave: the report, and the names their results took.
    struct Outcome
    {
        RunReport& report;
        ResultNames& names;
    };

    void runItems(ErrorTrap& trap);
    // The folder the work files go to: the work folder, or a private folder in it
    // when a listed file lies there under a work file's name (it must stay untouched),
    // and so on; empty when that folder cannot be had. `listedWorkFiles` are the
    // listed files that lie in it under a work file's name.
    QString workFilesFolder(const QString& workFolder, QSet<QString>& listedWorkFiles) const;
    // What earlier runs left in the folder and the inner folders made in it, which
    // go too when they are empty; never a listed file.
    void clearWorkFolder(const QString& folder, int depth = 0) const;
    void clearWorkFiles(const QString& folder) const;
    // Those of the paths that are listed, as canonical paths.
    QSet<QString> listedAmong(const QStringList& paths) const;
    void convertItem(ErrorTrap& trap, const QString& workFolder, int row, Outcome outcome,
                     const QSet<QString>& listedWorkFiles);
    // The stages of one item, in their order.
    void showItem(ErrorTrap& trap, Item& item);
    void stageItem(ErrorTrap& trap, const QString& workFolder, Item& item);
    // Whether the work folder has the room the tools need; when it clearly has
    // not, the item fails and the staged files go.
    bool checkRoom(const QString& workFolder, Item& item) const;
    void runScript(ErrorTrap& trap, const QString& workFolder, Item& item);
    void findDestination(ErrorTrap& trap, Item& item);
    void saveResult(ErrorTrap& trap, const QString& workFolder, Item& item, Outcome outcome);
    void whyNotConverted(Item& item) const;
    // The result with its tags; false when the item failed on them. `allTags`
    // turns false when the tags were left out.
    bool tagResult(const QString& result, const ResultJudgement& judgement, Item& item,
                   bool& allTags) const;
    QString tagModuleFolder() const;

    WindowHost& m_host;
    const OutputOptions& m_options;
    UserInterface& m_ui;
    Shell& m_shell;
    Environment& m_environment;
    int m_pauseMs = kConversionPauseMs;
    // The work folder of this program's runs, held open; the lock and the
    // record of the run going on.
    FileHandle m_work;
    // The rows the run found when it started.
    const FileListModel::Snapshot* m_rows = nullptr;
    // Why a tool of the kit could not be written in this run; empty when all were.
    QString m_toolProblem;
    RunLock* m_lock = nullptr;
    SaveRecord* m_record = nullptr;
};

} // namespace velloran
