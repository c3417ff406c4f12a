#include "logic/engine/ConversionRun.h"

#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/contracts/WindowHost.h"
#include "logic/engine/Launcher.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/ToolKit.h"
#include "logic/fsutil/FileOps.h"
#include "logic/fsutil/PathFunctions.h"
#include "logic/list/FileListModel.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <sys/statvfs.h>
#include <type_traits>

using namespace velloran;

namespace {
constexpr int kListedFailures = 10;

QString workPath(const QString& T, const char* name)
{
    return T + kSep + QLatin1String(name);
}

bool sentinelPresent(const QString& T)
{
    return !listDirectory(T, QLatin1String(WorkFile::Sentinel), Attr::Normal).isEmpty();
}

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
    case CopyOutcome::FolderNotWritable:
        return ItemFailure::DestinationFolderNotWritable;
    default:
        return ItemFailure::DestinationWriteFailed;
    }
}

// Why the source could not be staged in the work folder.
ItemFailure stagingFailureFor(CopyOutcome outcome)
{
    switch (outcome) {
    case CopyOutcome::SourceNotRegular:
        return ItemFailure::NotRegularFile;
    case CopyOutcome::DiskFull:
        return ItemFailure::WorkFolderFull;
    case CopyOutcome::WriteFailed:
    case CopyOutcome::FolderNotWritable:
        return ItemFailure::NotConverted;
    default:
        return ItemFailure::Unreadable;
    }
}

// Less than this free in the work folder, and a failed item is put down to it.
constexpr qint64 kWorkSpaceLow = 1 << 20;

bool diskAlmostFull(const QString& folder)
{
    struct statvfs info = {};
    return ::statvfs(encodePath(folder).constData(), &info) == 0 &&
           qint64(info.f_bavail) * qint64(info.f_frsize) < kWorkSpaceLow;
}

const char* const kWorkFileNames[] = {WorkFile::Lame,   WorkFile::OggDec,   WorkFile::Script,
                                      WorkFile::Source, WorkFile::Sentinel, WorkFile::Wave,
                                      WorkFile::Result};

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

QString velloran::describe(ItemFailure failure, const QString& detail)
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
    case ItemFailure::NotRegularFile:
        return QStringLiteral("it is not a regular file");
    case ItemFailure::InWorkFolder:
        return QStringLiteral("it lies in the work folder under a name the conversion uses");
    case ItemFailure::DestinationFolderNotWritable:
        return QStringLiteral("the result could not be saved: no permission to write in ") + detail;
    case ItemFailure::WorkFolderFull:
        return QStringLiteral("the work folder's disk is full");
    case ItemFailure::EmptyFile:
        return QStringLiteral("it is empty (0 bytes)");
    case ItemFailure::OggOpus:
        return QStringLiteral("it is Ogg Opus, not Ogg Vorbis");
    case ItemFailure::OggFlac:
        return QStringLiteral("it is FLAC in Ogg, not Ogg Vorbis");
    case ItemFailure::OggSpeex:
        return QStringLiteral("it is Ogg Speex, not Ogg Vorbis");
    case ItemFailure::NoAudio:
        return QStringLiteral("it holds no audio");
    case ItemFailure::TooManyChannels:
        return QStringLiteral("it has %1 channels; MP3 holds at most 2").arg(detail);
    }
    return {};
}

ConversionRun::ConversionRun(WindowHost& host, UserInterface& ui, Shell& shell,
                             Environment& environment)
    : m_host(host), m_ui(ui), m_shell(shell), m_environment(environment)
{
}

void ConversionRun::PushButton2_Click()
{
    ErrorTrap trap(m_ui, TrapModule::Form1, "PushButton2_Click");
    auto say = [this](const char* text) {
        m_ui.messageBox(QLatin1String(text), MessageButtons::Ok, MessageIcon::None, {});
    };

    if (trap.test(100, [&] { return m_host.ConvertBusy(); }))
        return;
    trap.step(102, [&] { m_host.SetConvertBusy(true); });

    // A failing test of line 104 goes on with line 106, not with "No files added.".
    if (trap.test(
            104, [&] { return m_host.rows().count() <= 0; }, false)) {
        trap.step(184, [&] { say(RunMessage::NoFiles); });
    } else if (!trap.test(
                   106, [&] { return FolderExists(m_host.text1()) || m_host.option2Selected(); })) {
        trap.step(182, [&] { say(RunMessage::NoFolder); });
    } else {
        trap.step(106, [&] { m_host.SetMousePointer(PointerShape::Hourglass); });
        runItems(trap);
    }
    trap.step(186, [&] { m_host.SetConvertBusy(false); });
}

void ConversionRun::runItems(ErrorTrap& trap)
{
    // Tools under fixed names may only live in a folder nobody else can write,
    // and two runs must never share the work files.
    const WorkFolder work = resolveWorkFolder(m_environment);
    QString refusal = work.problem;
    QLockFile lock(work.path + kSep + QStringLiteral("velloran.lock"));
    lock.setStaleLockTime(0);
    if (work.isValid() && !lock.tryLock(0)) {
        // Only a lock that a running program holds means another run.
        if (lock.error() == QLockFile::LockFailedError) {
            refusal = QLatin1String(RunMessage::AnotherRun);
        } else {
            const QString why = whyNotWritable(work.path);
            refusal =
                QStringLiteral("Velloran cannot write in its work folder \"%1\": %2. Make "
                               "room or allow writing there, then try again.")
                    .arg(work.path,
                         why.isEmpty() ? QStringLiteral("the lock file could not be made") : why);
        }
    }
    QSet<QString> listedWorkFiles;
    const QString T = refusal.isEmpty()
                          ? workFilesFolder(work.path, m_host.rows().count(), listedWorkFiles)
                          : QString();
    if (refusal.isEmpty() && T.isEmpty())
        refusal = QStringLiteral("Velloran cannot make its own folder in its work folder \"%1\", "
                                 "which holds listed files under the names it works with. Move "
                                 "them elsewhere, then try again.")
                      .arg(work.path);
    if (!refusal.isEmpty()) {
        m_host.SetMousePointer(PointerShape::Default);
        m_ui.messageBox(refusal, MessageButtons::Ok, MessageIcon::None, {});
        return;
    }

    writeToolIfMissing(trap, 108, 110, ToolResource::Lame, workPath(T, WorkFile::Lame));
    writeToolIfMissing(trap, 112, 114, ToolResource::OggDec, workPath(T, WorkFile::OggDec));
    writeToolIfMissing(trap, 116, 118, ToolResource::Script, workPath(T, WorkFile::Script));

    velloran::RunReport report;
    int n = 0;
    trap.step(122, [&] { n = m_host.rows().count(); });
    for (int i = 1; i <= n; ++i)
        convertItem(trap, T, i, report, listedWorkFiles);

    trap.step(170, [&] { KillFile(workPath(T, WorkFile::Lame), &m_environment.eventPass()); });
    trap.step(172, [&] { KillFile(workPath(T, WorkFile::OggDec), &m_environment.eventPass()); });
    trap.step(174, [&] { KillFile(workPath(T, WorkFile::Script), &m_environment.eventPass()); });
    trap.step(176, [&] { m_host.SetMousePointer(PointerShape::Default); });
    trap.step(178, [&] {
        m_host.setProgressValue(0);
        m_host.setProgressText(QLatin1String(kProgressIdleText));
    });
    // A "Done." box left open must not keep another window from converting.
    lock.unlock();
    trap.step(180, [&] {
        m_ui.messageBox(report.closingMessage(n), MessageButtons::Ok, MessageIcon::None, {});
    });
}

QString ConversionRun::workFilesFolder(const QString& T, int rowCount,
                                       QSet<QString>& listedWorkFiles) const
{
    QSet<QString> workFiles;
    for (const char* name : kWorkFileNames) {
        const QString path = canonical(workPath(T, name));
        if (!path.isEmpty())
            workFiles.insert(path);
    }
    for (int row = 1; row <= rowCount && !workFiles.isEmpty(); ++row) {
        const QString path = canonical(m_host.rows().text(row));
        if (workFiles.contains(path))
            listedWorkFiles.insert(path);
    }
    if (listedWorkFiles.isEmpty())
        return T;
    // T is private, so a folder of ours in it is too. Without it nothing may
    // be staged: the listed files would be overwritten.
    const QString inner = T + QStringLiteral("/velloran-run");
    return preparePrivateFolder(inner).isEmpty() ? inner : QString();
}

void ConversionRun::convertItem(ErrorTrap& trap, const QString& T, int row,
                                velloran::RunReport& report, const QSet<QString>& listedWorkFiles)
{
    Item item;
    item.row = row;
    showItem(trap, item);
    if (listedWorkFiles.contains(canonical(item.source))) {
        // Staging it would replace or delete it: it is left as it is.
        item.failure = ItemFailure::InWorkFolder;
    } else {
        stageItem(trap, T, item);
        runScript(trap, T, item);
        findDestination(trap, item);
        saveResult(trap, T, item, report);
    }
    if (item.failure) {
        const QString who = item.source.isEmpty() ? QStringLiteral("row %1").arg(row) : item.source;
        report.addFailure(who, *item.failure, item.failureDetail);
    }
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
        m_host.setProgressValue(double(item.row) / count * 100);
    });
    // A row that cannot be read leaves the path empty, so that it never
    // converts the previous item again.
    trap.step(130, [&] { item.source = m_host.rows().text(item.row); });
    trap.step(132, [&] {
        m_host.setProgressText(QStringLiteral("Processing: ") + GetFileName(item.source));
    });
    trap.step(134, [&] { events.run(); });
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
    trap.step(138, [&] { KillFile(stagedSource, events); });
    trap.step(140, [&] {
        const CopyOutcome staged = copyFileWithOutcome(item.source, stagedSource);
        if (staged != CopyOutcome::Copied)
            item.failure = stagingFailureFor(staged);
    });
    trap.step(142, [&] { KillFile(workPath(T, WorkFile::Wave), events); });
    trap.step(144, [&] { KillFile(workPath(T, WorkFile::Result), events); });
    trap.step(146, [&] { KillFile(sentinel, events); });
    item.probe = probeOggVorbis(stagedSource);
    // Read now: the script deletes the staged copy when it is done.
    if (item.probe.isVorbis)
        item.tags = readOggVorbisTags(stagedSource, tagModuleFolder());
    trap.step(148, [&] { CopyFileChecked(stagedSource, sentinel); });
}

// Labels 150 to 154: the script, waited for.
void ConversionRun::runScript(ErrorTrap& trap, const QString& T, Item& item)
{
    const QString commandText = u'"' + workPath(T, WorkFile::Script) + u'"';
    trap.step(150, [&] { LaunchAndWait(m_shell, m_environment.eventPass(), commandText, 0, T); });

    // The script deletes the sentinel whatever the tools did, and the launcher
    // returns once the script has ended: a sentinel still there means the
    // script never ran, and waiting on would never end.
    bool present = false;
    if (trap.step(152, [&] { present = sentinelPresent(T); }) && present) {
        trap.step(154, [&] { m_environment.eventPass().run(); });
        if (!item.failure)
            item.failure = ItemFailure::NotStarted;
    }
}

// Labels 156 to 164: the result's path, by the output option.
void ConversionRun::findDestination(ErrorTrap& trap, Item& item)
{
    // The extension comes off the file's own name, never off a dotted folder's.
    const auto mp3Name = [&]() -> QString {
        return RemoveExtension(GetFileName(item.source)) + QStringLiteral(".mp3");
    };
    if (trap.test(156, [&] { return m_host.option1Selected(); }))
        trap.step(158, [&] { item.destination = m_host.text1() + kSep + mp3Name(); });
    else if (trap.test(160, [&] { return m_host.option2Selected(); }))
        trap.step(162, [&] { item.destination = GetFolderPart(item.source) + kSep + mp3Name(); });
    if (item.destination)
        trap.step(164, [&] { item.destination = RemoveDoubleBackslashes(*item.destination); });
}

// The tag carrier is installed beside the interpreter.
QString ConversionRun::tagModuleFolder() const
{
    return QFileInfo(m_environment.interpreterPath()).absolutePath();
}

// A reason the user can act on, from the staged source's first bytes and the
// work folder's room; the general one when nothing more is known.
void ConversionRun::whyNotConverted(const QString& T, Item& item) const
{
    const OggVorbisProbe& probe = item.probe;
    if (diskAlmostFull(T))
        item.failure = ItemFailure::WorkFolderFull;
    else if (probe.bytes == 0)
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
    else
        item.failure = ItemFailure::NotConverted;
    if (item.failure == ItemFailure::TooManyChannels)
        item.failureDetail = QString::number(probe.channels);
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
    // Refused only when certainly incomplete: no Ogg Vorbis source, a source
    // cut off inside a page, no audio, or less audio than a source of known
    // length holds.
    if (!item.probe.isVorbis || !item.probe.hasAudio || item.probe.truncated ||
        !resultIsComplete(item.probe.certainSeconds, mp3Duration(result))) {
        whyNotConverted(T, item);
        return;
    }
    const QString destination = report.uniqueDestination(*item.destination, item.source);
    if (sameFile(destination, item.source)) {
        item.failure = ItemFailure::WouldReplaceSource;
        return;
    }
    // The encoder sees only a bare wave: the tags go in before the result is saved.
    const bool tagsWritten =
        item.tags.isEmpty() || writeMp3Tags(item.tags, result, tagModuleFolder());
    const bool allTags = tagsWritten && !item.tags.incomplete;
    trap.step(166, [&] {
        const CopyOutcome saved = copyFileWithOutcome(result, destination);
        if (saved != CopyOutcome::Copied) {
            item.failure = failureFor(saved);
            item.failureDetail = GetFolderPart(destination);
        }
    });
    if (!item.failure) {
        report.addSaved(item.source, *item.destination, destination);
        if (!allTags)
            report.addPartlyTagged(item.source);
    }
}

namespace velloran {
namespace {
// The same file under any spelling of its path.
QString sourceKey(const QString& source)
{
    const QString path = canonical(source);
    return path.isEmpty() ? source : path;
}
} // namespace

void RunReport::addFailure(const QString& item, ItemFailure reason, const QString& folder)
{
    m_failures.append({item, reason, folder});
}

void RunReport::addSaved(const QString& source, const QString& destination, const QString& savedAs)
{
    m_saved.insert(savedAs, sourceKey(source));
    if (savedAs != destination)
        m_renamed.append({source, savedAs});
}

void RunReport::addPartlyTagged(const QString& source)
{
    m_partlyTagged << source;
}

QString RunReport::uniqueDestination(const QString& destination, const QString& source) const
{
    // A source converted again replaces its own earlier result.
    const QString key = sourceKey(source);
    const auto sameSource = [&](const QString& path) { return m_saved.value(path) == key; };
    if (!m_saved.contains(destination) || sameSource(destination))
        return destination;
    // Another source's result of this run has this name: keep both, and never
    // take the name of a file that was there before the run.
    const QString stem = RemoveExtension(destination);
    for (int k = 2;; ++k) {
        const QString candidate = stem + QStringLiteral(" (%1).mp3").arg(k);
        if (m_saved.contains(candidate)
                ? sameSource(candidate)
                : !QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

namespace {
// A heading and at most kListedFailures lines of a list, then how many more.
// `line` must return a QString, not a string builder over its temporaries.
template <typename Entry, typename Line>
void appendList(QString& text, const QString& heading, const QList<Entry>& entries, Line line)
{
    static_assert(std::is_same_v<std::invoke_result_t<Line, const Entry&>, QString>);
    if (entries.isEmpty())
        return;
    text += QStringLiteral("\n\n") + heading;
    for (qsizetype k = 0; k < entries.size() && k < kListedFailures; ++k)
        text += u'\n' + line(entries[k]);
    if (entries.size() > kListedFailures)
        text += QStringLiteral("\nand %1 more").arg(entries.size() - kListedFailures);
}
} // namespace

QString RunReport::closingMessage(int itemCount) const
{
    QString text = QLatin1String(RunMessage::Done);
    appendList(text,
               QStringLiteral("%1 of %2 files could not be converted:")
                   .arg(m_failures.size())
                   .arg(itemCount),
               m_failures, [](const Failure& failure) -> QString {
                   return failure.item + QStringLiteral(": ") +
                          describe(failure.reason, failure.folder);
               });
    appendList(text,
               QStringLiteral("Saved under a new name, so that no result of this run replaced "
                              "another:"),
               m_renamed, [](const Renamed& renamed) -> QString {
                   return renamed.source + QStringLiteral(" → ") + renamed.savedAs;
               });
    appendList(text, QStringLiteral("Saved without some of their tags:"), m_partlyTagged,
               [](const QString& source) { return source; });
    return text;
}
} // namespace velloran
