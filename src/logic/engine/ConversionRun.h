#pragma once

#include "logic/engine/ItemFailure.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/RunMessages.h"
#include "logic/engine/Tags.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace velloran {

class Environment;
class ErrorTrap;
class OutputOptions;
class RunReport;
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
    };

    void runItems(ErrorTrap& trap);
    // The folder the work files go to: the work folder, or a private folder in it
    // when a listed file lies there under a work file's name (it must stay untouched);
    // empty when that folder cannot be had.
    QString workFilesFolder(const QString& workFolder, int rowCount,
                            QSet<QString>& listedWorkFiles) const;
    void convertItem(ErrorTrap& trap, const QString& workFolder, int row, RunReport& report,
                     const QSet<QString>& listedWorkFiles);
    // The stages of one item, in their order.
    void showItem(ErrorTrap& trap, Item& item);
    void stageItem(ErrorTrap& trap, const QString& workFolder, Item& item);
    void runScript(ErrorTrap& trap, const QString& workFolder, Item& item);
    void findDestination(ErrorTrap& trap, Item& item);
    void saveResult(ErrorTrap& trap, const QString& workFolder, Item& item, RunReport& report);
    void whyNotConverted(const QString& workFolder, Item& item) const;
    QString tagModuleFolder() const;

    WindowHost& m_host;
    const OutputOptions& m_options;
    UserInterface& m_ui;
    Shell& m_shell;
    Environment& m_environment;
    int m_pauseMs = kConversionPauseMs;
};

} // namespace velloran
