#include "logic/engine/ConversionRun.h"

#include "logic/contracts/BusySigns.h"
#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/contracts/WindowHost.h"
#include "logic/engine/Launcher.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/ResultNames.h"
#include "logic/engine/RunReport.h"
#include "logic/engine/ToolKit.h"
#include "logic/fsutil/FileOps.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/FileListModel.h"
#include "logic/options/OutputOptions.h"
#include "platform/Environment.h"
#include "platform/FileChanges.h"
#include "platform/FileStatus.h"
#include "platform/Listings.h"
#include "platform/MappedFile.h"
#include "platform/RunLock.h"
#include "platform/RuntimeError.h"
#include "platform/TemporaryFile.h"
#include "platform/ToolGroup.h"

#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <QScopedValueRollback>

using namespace velloran;

namespace {
QString workPath(const QString& workFolder, const char* name)
{
    return workFolder + kSep + QLatin1String(name);
}

bool sentinelPresent(const QString& workFolder)
{
    return !listDirectory(workFolder, QLatin1String(WorkFile::Sentinel), Attr::Normal).isEmpty();
}

// A tool that cannot be written is reported by the trap, and `problem` keeps
// why, for every item that then cannot be converted.
void writeToolIfMissing(ErrorTrap& trap, int readLabel, int writeLabel, int resource,
                        const QString& path, QString& problem)
{
    QByteArray buffer;
    trap.step(readLabel, [&] { buffer = readResource(resource); });
    if (trap.test(writeLabel, [&] { return !FileExists(path); })) {
        trap.step(writeLabel, [&] {
            try {
                WriteBytesToFile(buffer, path);
                if (const Expected<void> runnable = makeRunnable(path); !runnable)
                    throw RuntimeError(errorNumberFor(runnable.error().system, FileCall::Write));
            } catch (const RuntimeError& error) {
                if (problem.isEmpty())
                    problem = error.description();
                throw;
            }
        });
    }
}

// Why the result could not be saved, and the detail its words need.
QPair<ItemFailure, QString> saveFailureFor(const Failure& failure, const QString& destination)
{
    switch (failure.kind) {
    case FailureKind::ReadOnlyFile:
        return {ItemFailure::DestinationReadOnly, {}};
    case FailureKind::FolderMissing:
        return {ItemFailure::DestinationFolderMissing, {}};
    case FailureKind::BlankArgument:
        return {ItemFailure::NoOutputFolder, {}};
    case FailureKind::SourceMissing:
        // The result was there, but could not be read.
        if (failure.system.failed())
            return {ItemFailure::ResultUnreadable, failure.system.words()};
        return {ItemFailure::NotConverted, {}};
    case FailureKind::FolderNotWritable:
        return {ItemFailure::DestinationFolderNotWritable, GetFolderPart(destination)};
    case FailureKind::NotAFile:
        return {ItemFailure::DestinationNotAFile, {}};
    case FailureKind::BrokenLink:
        return {ItemFailure::DestinationBrokenLink, QFileInfo(destination).symLinkTarget()};
    case FailureKind::ForeignLink:
        return {ItemFailure::DestinationForeignLink, {}};
    case FailureKind::LinkInSharedFolder:
        return {ItemFailure::DestinationLinkInSharedFolder, {}};
    default:
        return {ItemFailure::DestinationWriteFailed, failure.text()};
    }
}

// Why the source could not be staged in the work folder.
ItemFailure stagingFailureFor(const Failure& failure)
{
    switch (failure.kind) {
    case FailureKind::SourceNotRegular:
        return ItemFailure::NotRegularFile;
    case FailureKind::DiskFull:
        return ItemFailure::WorkFolderFull;
    case FailureKind::BlankArgument:
    case FailureKind::SourceMissing:
    case FailureKind::FolderMissing:
    case FailureKind::ReadOnlyFile:
    case FailureKind::NotAFile:
    case FailureKind::BrokenLink:
    case FailureKind::ForeignLink:
    case FailureKind::LinkInSharedFolder:
        return ItemFailure::Unreadable;
    default: // the copy's writing failed
        return ItemFailure::NotStaged;
    }
}

// An exit code above this tells the signal that ended the script.
constexpr qint32 kSignalled = 128;
constexpr qint32 kLastSignal = 64;

// Less than this free in the work folder before a source of unknown length,
// and its failure is put down to the disk.
constexpr qint64 kWorkSpaceLow = 1 << 20;

// The lock lasts as long as the last of a run's tools: give those of a run
// that just ended a moment to die.
constexpr int kWaitForEndingToolsMs = 2000;

const char* const kWorkFileNames[] = {WorkFile::Lame,   WorkFile::OggDec,   WorkFile::Script,
                                      WorkFile::Source, WorkFile::Sentinel, WorkFile::Wave,
                                      WorkFile::Result};

// Where the work files go while listed files hold their names in the folder
// above; such folders nest no deeper than this.
QString innerFolder(const QString& folder)
{
    return workPath(folder, "velloran-run");
}
constexpr int kDeepestInnerFolder = 4;

// The files in the folder under a work name.
QStringList workFilesIn(const QString& folder)
{
    QStringList found;
    for (const char* name : kWorkFileNames) {
        const QString path = workPath(folder, name);
        if (linkStatus(path).exists())
            found << path;
    }
    return found;
}

QString inWords(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Empty for a path that does not exist.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool sameFile(const QString& a, const QString& b)
{
    const QString first = canonical(a);
    return !first.isEmpty() && first == canonical(b);
}
} // namespace

ConversionRun::ConversionRun(WindowHost& host, const OutputOptions& options, UserInterface& ui,
                             Shell& shell, Environment& environment)
    : m_host(host), m_options(options), m_ui(ui), m_shell(shell), m_environment(environment)
{
}

void ConversionRun::convertList()
{
    ErrorTrap trap(m_ui, TrapModule::Form1, "PushButton2_Click");
    auto say = [this](const char* text) {
        m_ui.messageBox(QLatin1String(text), MessageButtons::Ok, MessageIcon::None, {});
    };

    if (trap.test(100, [&] { return m_host.busySigns().ConvertBusy(); }))
        return;
    trap.step(102, [&] { m_host.busySigns().SetConvertBusy(true); });

    // A failing test of line 104 goes on with line 106, not with "No files added.".
    if (trap.test(
            104, [&] { return m_host.rows().count() <= 0; }, false)) {
        trap.step(184, [&] { say(RunMessage::NoFiles); });
    } else if (FileStatus folder; !trap.test(106, [&] {
                   if (m_options.isSelected(OutputOption::BesideSource))
                       return true;
                   folder = pathStatus(m_options.folder());
                   return folder.isFolder();
               })) {
        // A folder whose drive fails is there: its error is the reason.
        const bool unreadable = !folder.exists() && folder.error.failed() &&
                                folder.error.kind() != FailureKind::Missing;
        trap.step(182, [&] {
            if (unreadable)
                m_ui.messageBox(QString::fromLatin1(RunMessage::FolderUnreadable)
                                    .arg(m_options.folder(), folder.error.words()),
                                MessageButtons::Ok, MessageIcon::None, {});
            else
                say(RunMessage::NoFolder);
        });
    } else {
        trap.step(106, [&] { m_host.busySigns().SetMousePointer(PointerShape::Hourglass); });
        runItems(trap);
    }
    trap.step(186, [&] { m_host.busySigns().SetConvertBusy(false); });
}

void ConversionRun::runItems(ErrorTrap& trap)
{
    // Tools under fixed names may only live in a folder nobody else can write,
    // and two runs must never share the work files. The folder is held open
    // from here on: no name is looked up again to reach it.
    Expected<WorkFolder> resolved = resolveWorkFolder(m_environment);
    QString refusal = resolved ? QString() : resolved.error().text();
    WorkFolder work = resolved ? std::move(*resolved) : WorkFolder();
    RunLock lock(work.folder.descriptor());
    const RunLock::State locked =
        resolved ? lock.acquire(kWaitForEndingToolsMs) : RunLock::State::Failed;
    if (locked == RunLock::State::Busy) {
        refusal = QLatin1String(RunMessage::AnotherRun);
    } else if (resolved) {
        // Ask for room as well as the lock.
        const Expected<void> writable = checkWritable(work.heldPath());
        if (locked != RunLock::State::Held || !writable)
            refusal = QStringLiteral("Velloran cannot write in its work folder \"%1\": %2. Make "
                                     "room or allow writing there, then try again.")
                          .arg(work.path, writable ? QStringLiteral("it could not be locked")
                                                   : writable.error().text());
    }
    QSet<QString> listedWorkFiles;
    const QString workFolder =
        refusal.isEmpty() ? workFilesFolder(work.heldPath(), listedWorkFiles) : QString();
    if (refusal.isEmpty() && workFolder.isEmpty())
        refusal = QStringLiteral("Velloran cannot make its own folder in its work folder \"%1\", "
                                 "which holds listed files under the names it works with. Move "
                                 "them elsewhere, then try again.")
                      .arg(work.path);
    if (!refusal.isEmpty()) {
        m_host.busySigns().SetMousePointer(PointerShape::Default);
        m_ui.messageBox(refusal, MessageButtons::Ok, MessageIcon::None, {});
        return;
    }
    m_work = std::move(work.folder);
    SaveRecord record(m_work.descriptor());
    // What crashed saves left beside their results, and only that.
    record.removeLeftovers();
    const QScopedValueRollback<RunLock*> running(m_lock, &lock);
    const QScopedValueRollback<SaveRecord*> recording(m_record, &record);

    QString toolProblem;
    writeToolIfMissing(trap, 108, 110, ToolResource::Lame, workPath(workFolder, WorkFile::Lame),
                       toolProblem);
    writeToolIfMissing(trap, 112, 114, ToolResource::OggDec, workPath(workFolder, WorkFile::OggDec),
                       toolProblem);
    writeToolIfMissing(trap, 116, 118, ToolResource::Script, workPath(workFolder, WorkFile::Script),
                       toolProblem);
    const QScopedValueRollback<QString> tools(m_toolProblem, toolProblem);

    RunReport report;
    ResultNames names;
    int n = 0;
    // The rows as they are now are the run's: a row moved, added or removed
    // while it works changes nothing in it.
    FileListModel::Snapshot rows;
    trap.step(122, [&] {
        n = m_host.rows().count();
        rows = m_host.rows().snapshot();
    });
    const QScopedValueRollback<const FileListModel::Snapshot*> taken(m_rows, &rows);
    for (int i = 1; i <= n; ++i)
        convertItem(trap, workFolder, i, {report, names}, listedWorkFiles);

    trap.step(170,
              [&] { KillFile(workPath(workFolder, WorkFile::Lame), &m_environment.eventPass()); });
    trap.step(
        172, [&] { KillFile(workPath(workFolder, WorkFile::OggDec), &m_environment.eventPass()); });
    trap.step(
        174, [&] { KillFile(workPath(workFolder, WorkFile::Script), &m_environment.eventPass()); });
    if (workFolder != pathThrough(m_work.descriptor()))
        clearWorkFolder(pathThrough(m_work.descriptor()));
    // Every save has ended: what is still recorded is a failed removal's.
    record.removeLeftovers();
    trap.step(176, [&] { m_host.busySigns().SetMousePointer(PointerShape::Default); });
    trap.step(178, [&] {
        Q_EMIT progressChanged(0);
        Q_EMIT progressTextChanged(QLatin1String(kProgressIdleText));
    });
    // A "Done." box left open must not keep another window from converting.
    m_lock = nullptr;
    lock.release();
    trap.step(180, [&] {
        m_ui.messageBox(report.closingMessage(n), MessageButtons::Ok, MessageIcon::None, {});
    });
}

QString ConversionRun::workFilesFolder(const QString& workFolder,
                                       QSet<QString>& listedWorkFiles) const
{
    // Only listed files are left under the work names.
    clearWorkFolder(workFolder);
    QString folder = workFolder;
    for (int depth = 0; depth <= kDeepestInnerFolder; ++depth) {
        listedWorkFiles = listedAmong(workFilesIn(folder));
        if (listedWorkFiles.isEmpty())
            return folder;
        // The work folder is private, so a folder of ours in it is too. Without it nothing
        // may be staged: the listed files would be overwritten.
        folder = innerFolder(folder);
        if (!preparePrivateFolder(folder))
            return {};
    }
    return {};
}

void ConversionRun::clearWorkFolder(const QString& folder, int depth) const
{
    clearWorkFiles(folder);
    const QString inner = innerFolder(folder);
    if (depth < kDeepestInnerFolder && linkStatus(inner).isFolder()) {
        clearWorkFolder(inner, depth + 1);
        // One that is not empty yet goes at a later clearing.
        (void)removeFolder(inner);
    }
}

void ConversionRun::clearWorkFiles(const QString& folder) const
{
    const QStringList found = workFilesIn(folder);
    const QSet<QString> listed = listedAmong(found);
    for (const QString& path : found) {
        // Best effort: each item removes its stale work files again before it
        // starts.
        if (!listed.contains(canonical(path)))
            (void)removeFile(path);
    }
}

QSet<QString> ConversionRun::listedAmong(const QStringList& paths) const
{
    QSet<QString> wanted;
    for (const QString& path : paths) {
        const QString real = canonical(path);
        if (!real.isEmpty())
            wanted.insert(real);
    }
    QSet<QString> listed;
    const int rowCount = wanted.isEmpty() ? 0 : m_host.rows().count();
    for (int row = 1; row <= rowCount; ++row) {
        const QString path = canonical(m_host.rows().text(row));
        if (wanted.contains(path))
            listed.insert(path);
    }
    return listed;
}

void ConversionRun::endWithProgram()
{
    const bool inTheMiddle = m_lock != nullptr;
    if (inTheMiddle) {
        // They hold the lock and would write on.
        endToolGroups();
        m_lock->release();
    }
    if (!m_work.isOpen())
        return;
    RunLock lock(m_work.descriptor());
    if (lock.acquire(inTheMiddle ? kWaitForEndingToolsMs : 0) == RunLock::State::Held) {
        clearWorkFolder(pathThrough(m_work.descriptor()));
        SaveRecord(m_work.descriptor()).removeLeftovers();
    }
}

void ConversionRun::convertItem(ErrorTrap& trap, const QString& workFolder, int row,
                                Outcome outcome, const QSet<QString>& listedWorkFiles)
{
    Item item;
    item.row = row;
    showItem(trap, item);
    if (listedWorkFiles.contains(canonical(item.source))) {
        // Staging it would replace or delete it: it is left as it is.
        item.failure = ItemFailure::InWorkFolder;
    } else if (!m_toolProblem.isEmpty()) {
        // Without the whole tool kit nothing converts: the kit is the reason.
        item.failure = ItemFailure::ToolsNotWritten;
        item.failureDetail = m_toolProblem;
    } else {
        stageItem(trap, workFolder, item);
        if (checkRoom(workFolder, item))
            runScript(trap, workFolder, item);
        findDestination(trap, item);
        saveResult(trap, workFolder, item, outcome);
    }
    if (item.failure) {
        const QString who = item.source.isEmpty() ? QStringLiteral("row %1").arg(row) : item.source;
        outcome.report.addFailure(who, *item.failure, item.failureDetail);
    }
}

// Labels 124 to 136: the progress, the row's path, the pause.
void ConversionRun::showItem(ErrorTrap& trap, Item& item)
{
    EventPass& events = m_environment.eventPass();
    trap.step(124, [&] { events.run(); });
    trap.step(126, [&] { m_host.busySigns().SetMousePointer(PointerShape::Hourglass); });
    trap.step(128, [&] {
        const int count = m_host.rows().count();
        if (count == 0)
            throw RuntimeError(ErrorNumber::DivisionByZero);
        Q_EMIT progressChanged(double(item.row) / count * 100);
    });
    // A row that cannot be read leaves the path empty, so that it never
    // converts the previous item again.
    trap.step(130, [&] {
        if (!m_rows || item.row > m_rows->count())
            throw RuntimeError(ErrorNumber::IndexOutOfBounds);
        item.source = m_rows->text(item.row);
    });
    trap.step(132, [&] {
        Q_EMIT progressTextChanged(QStringLiteral("Processing: ") + GetFileName(item.source));
    });
    trap.step(134, [&] { events.run(); });
    trap.step(136, [&] {
        if (m_pauseMs > 0)
            events.pause(std::chrono::milliseconds(m_pauseMs));
    });
}

// Labels 138 to 148: the source under the work name, the work files of the
// previous item gone, the sentinel that the script deletes.
void ConversionRun::stageItem(ErrorTrap& trap, const QString& workFolder, Item& item)
{
    EventPass* events = &m_environment.eventPass();
    const QString stagedSource = workPath(workFolder, WorkFile::Source);
    const QString sentinel = workPath(workFolder, WorkFile::Sentinel);
    trap.step(138, [&] { KillFile(stagedSource, events); });
    // The source's length decides before a byte is copied: a huge or sparse
    // source would otherwise fill the work disk. It is staged, then copied
    // once more as the sentinel.
    const std::optional<qint64> room = freeSpace(workFolder);
    const qint64 needed = 2 * pathStatus(item.source).size;
    if (room && *room < needed) {
        item.roomShort = true;
        item.failure = ItemFailure::WorkFolderFull;
        item.failureDetail = QStringLiteral("staging it needs %1 there, and %2 are free")
                                 .arg(inWords(needed), inWords(*room));
    }
    trap.step(140, [&] {
        if (item.failure)
            return;
        const Expected<void> staged = copyFile(item.source, stagedSource, m_record);
        if (!staged) {
            item.failure = stagingFailureFor(staged.error());
            // What the system said, when it said something.
            if ((*item.failure == ItemFailure::Unreadable ||
                 *item.failure == ItemFailure::NotStaged) &&
                staged.error().system.failed())
                item.failureDetail = staged.error().system.words(FileCall::Write);
        }
    });
    trap.step(142, [&] { KillFile(workPath(workFolder, WorkFile::Wave), events); });
    trap.step(144, [&] { KillFile(workPath(workFolder, WorkFile::Result), events); });
    trap.step(146, [&] { KillFile(sentinel, events); });
    if (!item.failure) {
        const MappedFile staged(stagedSource);
        if (staged.isOpen()) {
            item.probe = probeOggVorbisData(staged.view());
        } else {
            item.failure = ItemFailure::StagedUnreadable;
            item.failureDetail = staged.state().error().text();
        }
    }
    // Read now: the script deletes the staged copy when it is done.
    if (item.probe.isVorbis)
        item.tags = readOggVorbisTags(stagedSource, tagModuleFolder());
    trap.step(148, [&] { CopyFileChecked(stagedSource, sentinel); });
}

bool ConversionRun::checkRoom(const QString& workFolder, Item& item) const
{
    if (item.failure)
        return true;
    const std::optional<qint64> room = freeSpace(workFolder);
    if (!room)
        return true;
    if (!item.probe.waveBytes) {
        item.roomShort = *room < kWorkSpaceLow;
        return true;
    }
    // The wave, and the MP3 made from it beside it.
    const qint64 wave = *item.probe.waveBytes;
    const qint64 needed = wave + wave / 4;
    if (*room >= needed)
        return true;
    item.roomShort = true;
    item.failure = ItemFailure::WorkFolderFull;
    item.failureDetail = QStringLiteral("converting it needs %1 there, and %2 are free")
                             .arg(inWords(needed), inWords(*room));
    // The room goes back to the items after it; the next item removes again
    // what stays.
    (void)removeFile(workPath(workFolder, WorkFile::Source));
    (void)removeFile(workPath(workFolder, WorkFile::Sentinel));
    return false;
}

// Labels 150 to 154: the script, waited for.
void ConversionRun::runScript(ErrorTrap& trap, const QString& workFolder, Item& item)
{
    const QString commandText = u'"' + workPath(workFolder, WorkFile::Script) + u'"';
    qint32 ended = 0;
    trap.step(150, [&] {
        ended = LaunchAndWait(m_shell, m_environment.eventPass(), commandText, 0, workFolder);
    });

    // The script deletes the sentinel whatever the tools did, and the launcher
    // returns once the script has ended: a sentinel still there means the
    // script never ran, and waiting on would never end.
    bool present = false;
    if (trap.step(152, [&] { present = sentinelPresent(workFolder); }) && present) {
        trap.step(154, [&] { m_environment.eventPass().run(); });
        // The interpreter tells a signal that ended it as 128 and its number,
        // as shells do; its own codes are small.
        if (!item.failure && ended > kSignalled && ended <= kSignalled + kLastSignal) {
            item.failure = ItemFailure::ToolsStopped;
            item.failureDetail = QString::number(ended - kSignalled);
        } else if (!item.failure && !m_toolProblem.isEmpty()) {
            item.failure = ItemFailure::ToolsNotWritten;
            item.failureDetail = m_toolProblem;
        } else if (!item.failure) {
            item.failure = ItemFailure::NotStarted;
        }
    }
}

// Labels 156 to 164: the result's path, by the output option.
void ConversionRun::findDestination(ErrorTrap& trap, Item& item)
{
    trap.step(156, [&] { item.destination = m_options.destinationFor(item.source); });
}

// The tag carrier is installed beside the interpreter.
QString ConversionRun::tagModuleFolder() const
{
    return QFileInfo(m_environment.interpreterPath()).absolutePath();
}

// A reason the user can act on, from the staged source's first bytes and, only
// when nothing in them explains it, the work folder's room measured before the
// tools ran; the general one when nothing more is known.
void ConversionRun::whyNotConverted(Item& item) const
{
    const OggVorbisProbe& probe = item.probe;
    if (probe.bytes == 0)
        item.failure = ItemFailure::EmptyFile;
    else if (probe.codec == OggCodec::Opus)
        item.failure = ItemFailure::OggOpus;
    else if (probe.codec == OggCodec::Flac)
        item.failure = ItemFailure::OggFlac;
    else if (probe.codec == OggCodec::Speex)
        item.failure = ItemFailure::OggSpeex;
    else if (probe.isVorbis && probe.channels > 2)
        item.failure = ItemFailure::TooManyChannels;
    else if (probe.isVorbis && !probe.hasAudio && !probe.truncated)
        item.failure = ItemFailure::NoAudio;
    else if (probe.codec == OggCodec::NotOgg && probe.bytes > 0)
        item.failure = ItemFailure::NotOgg;
    else if (!m_toolProblem.isEmpty())
        item.failure = ItemFailure::ToolsNotWritten;
    else if (item.roomShort)
        item.failure = ItemFailure::WorkFolderFull;
    else
        item.failure = ItemFailure::NotConverted;
    if (item.failure == ItemFailure::ToolsNotWritten)
        item.failureDetail = m_toolProblem;
    if (item.failure == ItemFailure::TooManyChannels)
        item.failureDetail = QString::number(probe.channels);
}

// Label 166: the checked and tagged result copied to its destination.
void ConversionRun::saveResult(ErrorTrap& trap, const QString& workFolder, Item& item,
                               Outcome outcome)
{
    RunReport& report = outcome.report;
    ResultNames& names = outcome.names;
    if (item.failure)
        return;
    // Without a destination of its own, an item must not overwrite the
    // previous item's result.
    if (!item.destination) {
        item.failure = ItemFailure::NoOutputFolder;
        return;
    }
    const QString result = workPath(workFolder, WorkFile::Result);
    // Only a result without audio is refused: one that holds less or clearly
    // more than its source is kept, never over an earlier file, and named in
    // the closing message.
    std::optional<double> resultSeconds;
    if (item.probe.isVorbis && item.probe.hasAudio) {
        const MappedFile made(result);
        // A result the encoder made, that cannot be read: say why.
        if (!made.isOpen() && made.state().error().kind != FailureKind::Missing) {
            item.failure = ItemFailure::ResultUnreadable;
            item.failureDetail = made.state().error().text();
            return;
        }
        resultSeconds = mp3DurationOf(made.view());
    }
    const ResultJudgement judgement =
        item.probe.isVorbis && item.probe.hasAudio
            ? judgeResult(item.probe.certainSeconds, resultSeconds, item.probe.exactSeconds)
            : ResultJudgement{};
    if (judgement.verdict == ResultVerdict::NoAudio) {
        whyNotConverted(item);
        return;
    }
    QString destination = names.uniqueDestination(*item.destination, item.source);
    const bool doubtful =
        judgement.verdict == ResultVerdict::Short || judgement.verdict == ResultVerdict::Long;
    QString earlier;
    if (doubtful && linkStatus(destination).exists()) {
        earlier = destination;
        destination = names.freeNumberedName(destination);
    }
    if (sameFile(destination, item.source)) {
        item.failure = ItemFailure::WouldReplaceSource;
        return;
    }
    // The encoder sees only a bare wave: the tags go in before the result is saved.
    bool allTags = !item.tags.incomplete;
    if (!tagResult(result, judgement, item, allTags))
        return;
    trap.step(166, [&] {
        const FileStatus folder = pathStatus(GetFolderPart(destination));
        if (folder.isFolder() &&
            !names.onItsFirstDrive(GetFolderPart(destination), folder.id.first)) {
            item.failure = ItemFailure::DestinationWriteFailed;
            item.failureDetail = OsError(ENOTCONN).words(FileCall::Write);
            return;
        }
        const Expected<void> saved = copyFile(result, destination, m_record);
        if (!saved)
            std::tie(item.failure, item.failureDetail) = saveFailureFor(saved.error(), destination);
    });
    if (!item.failure) {
        names.addSaved(item.source, destination);
        // Saved beside an earlier file, it is named with its doubt below.
        report.addSaved(item.source, earlier.isEmpty() ? *item.destination : destination,
                        destination);
        if (doubtful)
            report.addDoubtful(item.source, judgement.resultSeconds, *judgement.sourceSeconds,
                               destination, earlier);
        if (!allTags)
            report.addPartlyTagged(item.source, item.tags.lost);
    }
}

bool ConversionRun::tagResult(const QString& result, const ResultJudgement& judgement, Item& item,
                              bool& allTags) const
{
    if (item.tags.isEmpty())
        return true;
    const Expected<void> written = writeMp3Tags(item.tags, result, tagModuleFolder(), m_record);
    // Refused before the file was touched: the music goes without them.
    if (!written && written.error().kind == FailureKind::TooLarge) {
        item.tags.lost << QStringLiteral(
            "no tags were written (the pictures are too large for an ID3v2.3 tag)");
        allTags = false;
        return true;
    }
    if (!written) {
        item.failure = ItemFailure::TagsNotWritten;
        item.failureDetail = written.error().text();
        return false;
    }
    // The tags are rewritten around the audio: what is saved must still be it, whole.
    const MappedFile tagged(result);
    if (!tagged.isOpen()) {
        item.failure = ItemFailure::ResultUnreadable;
        item.failureDetail = tagged.state().error().text();
        return false;
    }
    const std::optional<double> seconds = mp3DurationOf(tagged.view());
    if (!seconds || qAbs(*seconds - judgement.resultSeconds) > 1e-3) {
        item.failure = ItemFailure::AudioLostWithTags;
        return false;
    }
    return true;
}
