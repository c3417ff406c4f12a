/*
 * Runs one batch conversion of every listed file to MP3 when the start command fires, reporting
 * the outcome of each file in one closing message. PushButton2_Click guards against re-entry
 * through the host's busy flag, resets the per-run state and checks the row count and output
 * folder. runItems then takes a lock on the work folder, writes the bundled tools there and calls
 * convertItem once per 1-based row. convertItem stages the source, runs the script, checks the
 * result's length and copies it out. Failures and renamed saves collect in members that
 * closingMessage turns into text.
 */
#include "engine/ConversionRun.h"

#include "app/ErrorTrap.h"
#include "app/UserInterface.h"
#include "engine/Launcher.h"
#include "engine/ResultCheck.h"
#include "engine/RunHost.h"
#include "engine/ToolKit.h"
#include "fsutil/FileOps.h"
#include "fsutil/PathFunctions.h"
#include "platform/DoEvents.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

namespace {
// Caps how many failures the closing message names one by one; the rest are only counted.
constexpr int kListedFailures = 10;
// Pointer codes passed unchanged to RunHost::SetMousePointer.
constexpr int kHourglass = 11;
constexpr int kDefaultPointer = 0;

QString workPath(const QString& T, const char* name)
{
    return T + kSep + QLatin1String(name);
}

// True when at least one normal file in T matches the sentinel name.
bool sentinelPresent(const QString& T)
{
    return !ListDirectory(T, QLatin1String(WorkFile::Sentinel), Attr::Normal).isEmpty();
}

// The resource is read even when the file already exists. A tool already in place is kept as it
// is, and only a newly written one gets the owner-execute bit added to its permissions.
void writeToolIfMissing(ErrorTrap& trap, int readLabel, int writeLabel, int resource,
                        const QString& path)
{
    QByteArray buffer;
    trap.step(readLabel, [&] { buffer = ReadResource(resource); });
    if (trap.test(writeLabel, [&] { return !FileExists(path); })) {
        trap.step(writeLabel, [&] {
            WriteBytesToFile(buffer, path);
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        });
    }
}

// Two paths that resolve to the same file on disk count as one. If either file is missing the
// answer is false, so a new destination never matches.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

// Maps a failed copy of the result to a reason. A missing source means the tools produced no
// result file, so that counts as a failed conversion.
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
    // Every other outcome, including ones added later, falls back to a generic write failure.
    default:
        return ItemFailure::DestinationWriteFailed;
    }
}
} // namespace

QString describe(ItemFailure failure)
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
    // Reached only for a value outside the enumerators, which gets an empty text.
    return {};
}

ConversionRun::ConversionRun(RunHost& host, UserInterface& ui, Shell& shell,
                             const Environment& environment)
    : m_host(host), m_ui(ui), m_shell(shell), m_environment(environment)
{
}

void ConversionRun::PushButton2_Click()
{
    ErrorTrap trap(m_ui, QLatin1String(ProcedureTag::PushButton2Click));
    auto say = [this](const char* text) {
        m_ui.messageBox(QLatin1String(text), MessageButtons::Ok, MessageIcon::None, {});
    };

    // A second click while a run is active does nothing, and the busy flag is left as it was.
    if (trap.test(100, [&] { return m_host.ConvertBusy(); }))
        return;
    trap.step(102, [&] { m_host.SetConvertBusy(true); });
    // All per-run state starts empty, so the messages and the rename check never carry over from
    // an earlier run.
    m_sourcePath.clear();
    m_destinationPath.clear();
    m_failures.clear();
    m_renamed.clear();
    m_savedThisRun.clear();

    if (trap.test(104, [&] { return m_host.rowCount() <= 0; })) {
        trap.step(184, [&] { say(RunMessage::NoFiles); });
    } else if (!trap.test(
                   106, [&] { return FolderExists(m_host.text1()) || m_host.option2Selected(); })) {
        // No existing output folder and no request to save beside the sources: nothing is
        // converted.
        trap.step(182, [&] { say(RunMessage::NoFolder); });
    } else {
        trap.step(106, [&] { m_host.SetMousePointer(kHourglass); });
        runItems(trap);
    }
    // Clears the busy flag on every path that gets this far, including the two early messages.
    trap.step(186, [&] { m_host.SetConvertBusy(false); });
}

void ConversionRun::runItems(ErrorTrap& trap)
{
    // Tools under fixed names may only live in a folder nobody else can write,
    // and two runs must never share the work files.
    const WorkFolder work = ResolveWorkFolder(m_environment);
    // The lock lives until runItems returns, which releases it when the QLockFile is destroyed.
    QLockFile lock(work.path + kSep + QStringLiteral("velloran.lock"));
    // A stale time of 0 stops a held lock from being treated as stale merely because of its age.
    // tryLock(0) then fails at once instead of waiting.
    lock.setStaleLockTime(0);
    if (!work.isValid() || !lock.tryLock(0)) {
        m_host.SetMousePointer(kDefaultPointer);
        m_ui.messageBox(work.isValid() ? QLatin1String(RunMessage::AnotherRun) : work.problem,
                        MessageButtons::Ok, MessageIcon::None, {});
        return;
    }
    const QString& T = work.path;

    writeToolIfMissing(trap, 108, 110, ToolResource::Lame, workPath(T, WorkFile::Lame));
    writeToolIfMissing(trap, 112, 114, ToolResource::OggDec, workPath(T, WorkFile::OggDec));
    writeToolIfMissing(trap, 116, 118, ToolResource::Script, workPath(T, WorkFile::Script));
    // The script path is quoted so that a work folder with spaces still reads as one command.
    const QString commandText = u'"' + workPath(T, WorkFile::Script) + u'"';

    int n = 0;
    trap.step(122, [&] { n = m_host.rowCount(); });
    for (int i = 1; i <= n; ++i)
        convertItem(trap, T, commandText, i);

    // The tools are deleted only after every row has been processed.
    trap.step(170, [&] { KillFile(workPath(T, WorkFile::Lame)); });
    trap.step(172, [&] { KillFile(workPath(T, WorkFile::OggDec)); });
    trap.step(174, [&] { KillFile(workPath(T, WorkFile::Script)); });
    trap.step(176, [&] { m_host.SetMousePointer(kDefaultPointer); });
    trap.step(178, [&] {
        m_host.setProgressValue(0);
        m_host.setProgressText(QStringLiteral("Progress Bar"));
    });
    trap.step(180, [&] {
        m_ui.messageBox(closingMessage(n), MessageButtons::Ok, MessageIcon::None, {});
    });
}

void ConversionRun::convertItem(ErrorTrap& trap, const QString& T, const QString& commandText,
                                int i)
{
    const QString stagedSource = workPath(T, WorkFile::Source);
    const QString sentinel = workPath(T, WorkFile::Sentinel);
    const QString result = workPath(T, WorkFile::Result);

    // Lets the window handle events between items, since the loop runs on the calling thread.
    trap.step(124, DoEvents);
    trap.step(126, [&] { m_host.SetMousePointer(kHourglass); });
    trap.step(128, [&] {
        const int count = m_host.rowCount();
        if (count == 0)
            throw RuntimeError(11, QStringLiteral("Division by zero"));
        // Example: row 3 of 4 sets 75. A count of 0 throws instead of dividing.
        m_host.setProgressValue(double(i) / count * 100);
    });
    // A row that cannot be read must not convert the previous item again.
    m_sourcePath.clear();
    // The read is 1-based, matching the loop in runItems.
    trap.step(130, [&] { m_sourcePath = m_host.rowText(i); });
    trap.step(132, [&] {
        m_host.setProgressText(QStringLiteral("Processing: ") + GetFileName(m_sourcePath));
    });
    trap.step(134, DoEvents);
    trap.step(136, [&] {
        if (m_pauseMs > 0)
            QThread::msleep(m_pauseMs);
    });

    // Only the first failure found is kept. Every later check is skipped once one is set.
    std::optional<ItemFailure> failure;
    trap.step(138, [&] { KillFile(stagedSource); });
    trap.step(140, [&] {
        // If the stage copy could not be written, the source is counted as not converted; any
        // other outcome counts as unreadable.
        const CopyOutcome staged = CopyFileWithOutcome(m_sourcePath, stagedSource);
        if (staged != CopyOutcome::Copied)
            failure = staged == CopyOutcome::WriteFailed ? ItemFailure::NotConverted
                                                         : ItemFailure::Unreadable;
    });
    trap.step(142, [&] { KillFile(workPath(T, WorkFile::Wave)); });
    trap.step(144, [&] { KillFile(result); });
    trap.step(146, [&] { KillFile(sentinel); });
    // The length is taken from the staged copy before the script runs. ResultIsComplete later
    // compares it with the MP3's length.
    const std::optional<double> sourceSeconds = OggVorbisDuration(stagedSource);
    trap.step(148, [&] { CopyFileChecked(stagedSource, sentinel); });
    trap.step(150, [&] { LaunchAndWait(m_shell, commandText, 0, T); });

    // The script deletes the sentinel whatever the tools did, and the launcher
    // returns once the script has ended: a sentinel still there means the
    // script never ran, and waiting on would never end.
    bool present = false;
    // The sentinel only counts when the listing step itself succeeded.
    if (trap.step(152, [&] { present = sentinelPresent(T); }) && present) {
        trap.step(154, DoEvents);
        if (!failure)
            failure = ItemFailure::NotStarted;
    }

    bool haveDestination = false;
    // option1 saves into the folder in text1; option2 saves beside the source. Example: "/m/a.ogg"
    // becomes "a.mp3" in the chosen folder.
    if (trap.test(156, [&] { return m_host.option1Selected(); })) {
        trap.step(158, [&] {
            m_destinationPath = m_host.text1() + kSep +
                                GetFileName(RemoveExtension(m_sourcePath) + QStringLiteral(".mp3"));
            haveDestination = true;
        });
    } else if (trap.test(160, [&] { return m_host.option2Selected(); })) {
        trap.step(162, [&] {
            m_destinationPath = GetFolderPart(m_sourcePath) + kSep +
                                GetFileName(RemoveExtension(m_sourcePath) + QStringLiteral(".mp3"));
            haveDestination = true;
        });
    }
    trap.step(164, [&] { m_destinationPath = RemoveDoubleBackslashes(m_destinationPath); });

    // Without a destination of its own, an item must not overwrite the
    // previous item's result.
    if (!failure && !haveDestination)
        failure = ItemFailure::NoOutputFolder;
    // A result missing or shorter than the source, as judged by ResultIsComplete, is not copied
    // out.
    if (!failure && !ResultIsComplete(sourceSeconds, Mp3Duration(result)))
        failure = ItemFailure::NotConverted;
    if (!failure) {
        // A renamed save gets its final name before the source comparison, so a renamed target is
        // checked as well.
        const QString destination = uniqueDestination(m_destinationPath);
        if (sameFile(destination, m_sourcePath)) {
            failure = ItemFailure::WouldReplaceSource;
        } else {
            trap.step(166, [&] {
                const CopyOutcome saved = CopyFileWithOutcome(result, destination);
                if (saved != CopyOutcome::Copied)
                    failure = failureFor(saved);
            });
            if (!failure) {
                m_savedThisRun.insert(destination);
                // Only a name that differs from the planned one is reported as renamed.
                if (destination != m_destinationPath)
                    m_renamed.append({m_sourcePath, destination});
            }
        }
    }
    if (failure)
        m_failures.append({m_sourcePath, *failure});
}

QString ConversionRun::uniqueDestination(const QString& destination)
{
    // Only names saved earlier in this run count. Files already on disk before the run are not
    // consulted.
    if (!m_savedThisRun.contains(destination))
        return destination;
    // Another item of this run was saved under this name: keep both.
    const QString stem = RemoveExtension(destination);
    // Example: "/o/a.mp3" taken gives "/o/a (2).mp3", then "/o/a (3).mp3". The loop ends because
    // the set is finite.
    for (int k = 2;; ++k) {
        const QString candidate = stem + QStringLiteral(" (%1).mp3").arg(k);
        if (!m_savedThisRun.contains(candidate))
            return candidate;
    }
}

QString ConversionRun::closingMessage(int itemCount) const
{
    QString text = QLatin1String(RunMessage::Done);
    if (!m_failures.isEmpty()) {
        text += QStringLiteral("\n\n%1 of %2 files could not be converted:")
                    .arg(m_failures.size())
                    .arg(itemCount);
        for (qsizetype k = 0; k < m_failures.size() && k < kListedFailures; ++k)
            text += u'\n' + m_failures[k].source + QStringLiteral(": ") +
                    describe(m_failures[k].reason);
        // Example: 13 failures list 10 and end with "and 3 more". Renamed saves are all listed
        // without a cap.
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
