/*
 * Converts every row of the window's file list to MP3 with embedded tools driven by a script,
 * under an exclusive lock on the work folder. PushButton2_Click checks the busy flag, the row
 * count and the output folder, then runItems writes the tools and calls convertItem for each row
 * in turn. For each row, convertItem runs showItem, stageItem, runScript, findDestination and
 * saveResult in that order on one Item, and a failure set by an earlier stage makes saveResult
 * skip the copy. Each statement runs as a labelled ErrorTrap step. RunReport gathers failures and
 * saved names across the run and builds the closing message.
 */
#include "engine/ConversionRun.h"

#include "contracts/ErrorTrap.h"
#include "contracts/UserInterface.h"
#include "contracts/WindowHost.h"
#include "engine/Launcher.h"
#include "engine/ResultCheck.h"
#include "engine/ToolKit.h"
#include "fsutil/FileOps.h"
#include "fsutil/PathFunctions.h"
#include "list/FileListModel.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

using namespace velloran;

namespace {
// closingMessage names at most this many failures; with 13 failures, 10 are listed and "and 3
// more" follows.
constexpr int kListedFailures = 10;

// Every work file of a run sits directly in the work folder T under a fixed name, joined with
// kSep.
QString workPath(const QString& T, const char* name)
{
    return T + kSep + QLatin1String(name);
}

// True when listing T for the sentinel's name with normal attributes returns any entry; runScript
// calls it after the launcher returns to learn whether the script ran.
bool sentinelPresent(const QString& T)
{
    return !listDirectory(T, QLatin1String(WorkFile::Sentinel), Attr::Normal).isEmpty();
}

// Reads the embedded tool first, then writes it only when nothing exists at path, adding
// owner-execute so that the script can start it; an existing file is left untouched.
void writeToolIfMissing(ErrorTrap& trap, int readLabel, int writeLabel, int resource,
                        const QString& path)
{
    QByteArray buffer;
    trap.step(readLabel, [&] { buffer = readResource(resource); });
    if (trap.test(writeLabel, [&] { return !FileExists(path); })) {
        trap.step(writeLabel, [&] {
            WriteBytesToFile(buffer, path);
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        });
    }
}

// Compares canonical paths, so two different spellings of one file match; both files must exist,
// so a destination not yet written never matches.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

// Maps the outcome of the final save to an item failure; SourceMissing means the work result was
// gone, so the item counts as not converted, and any unlisted outcome counts as a failed write.
ItemFailure failureFor(CopyOutcome outcome)
{
    switch (outcome) {
    case CopyOutcome::TargetReadOnly:
        return ItemFailure::DestinationReadOnly;
    case CopyOutcome::TargetFolderMissing:
        return ItemFailure::DestinationFolderMissing;
    case CopyOutcome::BlankArgument:
        return ItemFailure::NoOutputFolder;
    case CopyOutcome::SourceMissing:
        return ItemFailure::NotConverted;
    default:
        return ItemFailure::DestinationWriteFailed;
    }
}
} // namespace

// Gives the reason text that closingMessage prints after each failed source; a value outside the
// enumerators gives an empty string.
QString velloran::describe(ItemFailure failure)
{
    switch (failure) {
    case ItemFailure::Unreadable:
        return QStringLiteral("the file could not be read");
    case ItemFailure::NotConverted:
        return QStringLiteral("it could not be decoded or encoded");
    case ItemFailure::NotStarted:
        return QStringLiteral("the conversion tools could not be started");
    case ItemFailure::DestinationReadOnly:
        return QStringLiteral("the result could not be saved: the file there is read-only");
    case ItemFailure::DestinationFolderMissing:
        return QStringLiteral("the result could not be saved: the folder does not exist");
    case ItemFailure::DestinationWriteFailed:
        return QStringLiteral("the result could not be saved: writing failed (is the disk full?)");
    case ItemFailure::NoOutputFolder:
        return QStringLiteral("no output folder is selected");
    case ItemFailure::WouldReplaceSource:
        return QStringLiteral("the result would replace the source file itself");
    }
    return {};
}

ConversionRun::ConversionRun(WindowHost& host, UserInterface& ui, Shell& shell,
                             Environment& environment)
    : m_host(host), m_ui(ui), m_shell(shell), m_environment(environment)
{
}

// Entry of the convert command; while ConvertBusy is set it returns at once, so a second click
// during a run starts nothing.
void ConversionRun::PushButton2_Click()
{
    ErrorTrap trap(m_ui, TrapModule::Form1, "PushButton2_Click");
    auto say = [this](const char* text) {
        m_ui.messageBox(QLatin1String(text), MessageButtons::Ok, MessageIcon::None, {});
    };

    if (trap.test(100, [&] { return m_host.ConvertBusy(); }))
        return;
    trap.step(102, [&] { m_host.SetConvertBusy(true); });

    // A run needs at least one row and either an existing folder in text1 or option 2 (results
    // beside their sources).
    if (trap.test(104, [&] { return m_host.rows().count() <= 0; })) {
        trap.step(184, [&] { say(RunMessage::NoFiles); });
    } else if (!trap.test(
                   106, [&] { return FolderExists(m_host.text1()) || m_host.option2Selected(); })) {
        trap.step(182, [&] { say(RunMessage::NoFolder); });
    } else {
        // The hourglass is reset by runItems on each of its exits.
        trap.step(106, [&] { m_host.SetMousePointer(PointerShape::Hourglass); });
        runItems(trap);
    }
    // Reached on every path after the busy check, including an early return from runItems.
    trap.step(186, [&] { m_host.SetConvertBusy(false); });
}

void ConversionRun::runItems(ErrorTrap& trap)
{
    // Tools under fixed names may only live in a folder nobody else can write,
    // and two runs must never share the work files.
    const WorkFolder work = resolveWorkFolder(m_environment);
    // The lock lives inside the work folder and is released when this object goes out of scope at
    // the end of runItems.
    QLockFile lock(work.path + kSep + QStringLiteral("velloran.lock"));
    // With a stale time of 0, an existing lock is not broken because of its age.
    lock.setStaleLockTime(0);
    // tryLock(0) does not wait: a second run fails at once with AnotherRun, and an invalid folder
    // shows its own problem text instead.
    if (!work.isValid() || !lock.tryLock(0)) {
        m_host.SetMousePointer(PointerShape::Default);
        m_ui.messageBox(work.isValid() ? QLatin1String(RunMessage::AnotherRun) : work.problem,
                        MessageButtons::Ok, MessageIcon::None, {});
        return;
    }
    const QString& T = work.path;

    // The three tools are written once, before any item, and deleted after the last one.
    writeToolIfMissing(trap, 108, 110, ToolResource::Lame, workPath(T, WorkFile::Lame));
    writeToolIfMissing(trap, 112, 114, ToolResource::OggDec, workPath(T, WorkFile::OggDec));
    writeToolIfMissing(trap, 116, 118, ToolResource::Script, workPath(T, WorkFile::Script));

    velloran::RunReport report;
    int n = 0;
    // The row count is read once, so rows added during the run are not converted in it.
    trap.step(122, [&] { n = m_host.rows().count(); });
    // Rows are numbered from 1 to n.
    for (int i = 1; i <= n; ++i)
        convertItem(trap, T, i, report);

    trap.step(170, [&] { KillFile(workPath(T, WorkFile::Lame), &m_environment.eventPass()); });
    trap.step(172, [&] { KillFile(workPath(T, WorkFile::OggDec), &m_environment.eventPass()); });
    trap.step(174, [&] { KillFile(workPath(T, WorkFile::Script), &m_environment.eventPass()); });
    trap.step(176, [&] { m_host.SetMousePointer(PointerShape::Default); });
    trap.step(178, [&] {
        m_host.setProgressValue(0);
        m_host.setProgressText(QLatin1String(kProgressIdleText));
    });
    trap.step(180, [&] {
        // n is the total that closingMessage reports failures against.
        m_ui.messageBox(report.closingMessage(n), MessageButtons::Ok, MessageIcon::None, {});
    });
}

void ConversionRun::convertItem(ErrorTrap& trap, const QString& T, int row,
                                velloran::RunReport& report)
{
    // A fresh Item per row means no source, destination or failure carries over from the previous
    // row.
    Item item;
    item.row = row;
    showItem(trap, item);
    stageItem(trap, T, item);
    runScript(trap, T, item);
    findDestination(trap, item);
    saveResult(trap, T, item, report);
    if (item.failure)
        report.addFailure(item.source, *item.failure);
}

// Labels 124 to 136: the progress, the row's path, the pause.
void ConversionRun::showItem(ErrorTrap& trap, Item& item)
{
    EventPass& events = m_environment.eventPass();
    trap.step(124, [&] { events.run(); });
    trap.step(126, [&] { m_host.SetMousePointer(PointerShape::Hourglass); });
    trap.step(128, [&] {
        const int count = m_host.rows().count();
        if (count == 0)
            throw RuntimeError(ErrorNumber::DivisionByZero);
        // Example: row 3 of 12 sets 3 / 12 * 100 = 25; a count of 0 is raised as an error under
        // label 128 instead of being divided by.
        m_host.setProgressValue(double(item.row) / count * 100);
    });
    // A row that cannot be read leaves the path empty, so that it never
    // converts the previous item again.
    trap.step(130, [&] { item.source = m_host.rows().text(item.row); });
    trap.step(132, [&] {
        m_host.setProgressText(QStringLiteral("Processing: ") + GetFileName(item.source));
    });
    trap.step(134, [&] { events.run(); });
    // The pause before each conversion runs only when m_pauseMs is positive.
    trap.step(136, [&] {
        if (m_pauseMs > 0)
            QThread::msleep(m_pauseMs);
    });
}

// Labels 138 to 148: the source under the work name, the work files of the
// previous item gone, the sentinel that the script deletes.
void ConversionRun::stageItem(ErrorTrap& trap, const QString& T, Item& item)
{
    EventPass* events = &m_environment.eventPass();
    const QString stagedSource = workPath(T, WorkFile::Source);
    const QString sentinel = workPath(T, WorkFile::Sentinel);
    // The old staged copy goes first, so a failed copy cannot leave the previous item's audio
    // under the work name.
    trap.step(138, [&] { KillFile(stagedSource, events); });
    trap.step(140, [&] {
        // A failed write on the work side counts as NotConverted; any other outcome that is not
        // Copied means the source could not be read.
        const CopyOutcome staged = copyFileWithOutcome(item.source, stagedSource);
        if (staged != CopyOutcome::Copied)
            item.failure = staged == CopyOutcome::WriteFailed ? ItemFailure::NotConverted
                                                              : ItemFailure::Unreadable;
    });
    trap.step(142, [&] { KillFile(workPath(T, WorkFile::Wave), events); });
    trap.step(144, [&] { KillFile(workPath(T, WorkFile::Result), events); });
    trap.step(146, [&] { KillFile(sentinel, events); });
    // Read outside the trap; nullopt when the staged file is missing or not Ogg Vorbis, which
    // later makes resultIsComplete fail the item.
    item.sourceSeconds = oggVorbisDuration(stagedSource);
    // The sentinel is a copy of the staged source, so that it exists before the script starts.
    trap.step(148, [&] { CopyFileChecked(stagedSource, sentinel); });
}

// Labels 150 to 154: the script, waited for.
void ConversionRun::runScript(ErrorTrap& trap, const QString& T, Item& item)
{
    // The script's path is quoted so that a work folder with spaces stays one command.
    const QString commandText = u'"' + workPath(T, WorkFile::Script) + u'"';
    trap.step(150, [&] { LaunchAndWait(m_shell, m_environment.eventPass(), commandText, 0, T); });

    // The script deletes the sentinel whatever the tools did, and the launcher
    // returns once the script has ended: a sentinel still there means the
    // script never ran, and waiting on would never end.
    bool present = false;
    // NotStarted is set only when the check step itself succeeded and found the sentinel, and
    // never replaces a failure from staging.
    if (trap.step(152, [&] { present = sentinelPresent(T); }) && present) {
        trap.step(154, [&] { m_environment.eventPass().run(); });
        if (!item.failure)
            item.failure = ItemFailure::NotStarted;
    }
}

// Labels 156 to 164: the result's path, by the output option.
void ConversionRun::findDestination(ErrorTrap& trap, Item& item)
{
    // The source path with RemoveExtension applied and ".mp3" appended, then reduced to its file
    // name.
    const auto mp3Name = [&] {
        return GetFileName(RemoveExtension(item.source) + QStringLiteral(".mp3"));
    };
    // Option 1 saves into the folder in text1 and option 2 beside the source; with neither
    // selected the destination stays empty and saveResult records NoOutputFolder.
    if (trap.test(156, [&] { return m_host.option1Selected(); }))
        trap.step(158, [&] { item.destination = m_host.text1() + kSep + mp3Name(); });
    else if (trap.test(160, [&] { return m_host.option2Selected(); }))
        trap.step(162, [&] { item.destination = GetFolderPart(item.source) + kSep + mp3Name(); });
    // The cleanup runs only on a path that was set.
    if (item.destination)
        trap.step(164, [&] { item.destination = RemoveDoubleBackslashes(*item.destination); });
}

// Label 166: the checked result copied to its destination.
void ConversionRun::saveResult(ErrorTrap& trap, const QString& T, Item& item,
                               velloran::RunReport& report)
{
    if (item.failure)
        return;
    // Without a destination of its own, an item must not overwrite the
    // previous item's result.
    if (!item.destination) {
        item.failure = ItemFailure::NoOutputFolder;
        return;
    }
    const QString result = workPath(T, WorkFile::Result);
    // Durations are compared before copying, so a cut-short or silent result is never saved.
    if (!resultIsComplete(item.sourceSeconds, mp3Duration(result))) {
        item.failure = ItemFailure::NotConverted;
        return;
    }
    // Only names saved earlier in this run are avoided; a file that existed before the run keeps
    // its name and is overwritten.
    const QString destination = report.uniqueDestination(*item.destination);
    // Example: with option 2 and a source "/m/a.mp3", the destination is "/m/a.mp3" itself, and
    // the item fails as WouldReplaceSource instead of being overwritten.
    if (sameFile(destination, item.source)) {
        item.failure = ItemFailure::WouldReplaceSource;
        return;
    }
    trap.step(166, [&] {
        const CopyOutcome saved = copyFileWithOutcome(result, destination);
        if (saved != CopyOutcome::Copied)
            item.failure = failureFor(saved);
    });
    // Records both the requested name and the name actually written, so that a rename can be
    // reported.
    if (!item.failure)
        report.addSaved(item.source, *item.destination, destination);
}

namespace velloran {
void RunReport::addFailure(const QString& source, ItemFailure reason)
{
    // Failures keep row order, which closingMessage follows.
    m_failures.append({source, reason});
}

void RunReport::addSaved(const QString& source, const QString& destination, const QString& savedAs)
{
    // m_saved holds the names actually written; a rename is recorded only when that name differs
    // from the requested one.
    m_saved.insert(savedAs);
    if (savedAs != destination)
        m_renamed.append({source, savedAs});
}

// Example: once "/out/a.mp3" is saved, the next request for it returns "/out/a (2).mp3", then
// "/out/a (3).mp3"; the suffix is always ".mp3".
QString RunReport::uniqueDestination(const QString& destination) const
{
    if (!m_saved.contains(destination))
        return destination;
    // Another item of this run was saved under this name: keep both.
    const QString stem = RemoveExtension(destination);
    for (int k = 2;; ++k) {
        const QString candidate = stem + QStringLiteral(" (%1).mp3").arg(k);
        if (!m_saved.contains(candidate))
            return candidate;
    }
}

// Example: 13 failures out of 20 gives "13 of 20 files could not be converted:", ten named lines
// and "and 3 more"; every rename is listed, with no cap.
QString RunReport::closingMessage(int itemCount) const
{
    QString text = QLatin1String(RunMessage::Done);
    if (!m_failures.isEmpty()) {
        text += QStringLiteral("\n\n%1 of %2 files could not be converted:")
                    .arg(m_failures.size())
                    .arg(itemCount);
        for (qsizetype k = 0; k < m_failures.size() && k < kListedFailures; ++k)
            text += u'\n' + m_failures[k].source + QStringLiteral(": ") +
                    describe(m_failures[k].reason);
        if (m_failures.size() > kListedFailures)
            text += QStringLiteral("\nand %1 more").arg(m_failures.size() - kListedFailures);
    }
    if (!m_renamed.isEmpty()) {
        text += QStringLiteral("\n\nSaved under a new name, so that no result of this run "
                               "replaced another:");
        for (const Renamed& r : m_renamed)
            text += u'\n' + r.source + QStringLiteral(" → ") + r.savedAs;
    }
    return text;
}
} // namespace velloran
