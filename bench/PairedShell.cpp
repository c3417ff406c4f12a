/*
 * Wraps LinuxShell so that each launch gets a Script entry by launch order and its process handle
 * is replaced by one that reports the first status read finding the script ended. When a direct
 * folder is set and the launch names a folder, the staged source is hard-linked into the direct
 * folder and converted there with oggdec and lame: before the launch for even indices, and from
 * scriptEnded for odd ones. The totals sum over every recorded script.
 */
#include "PairedShell.h"

#include "logic/engine/ToolKit.h"
#include "Measure.h"
#include "platform/Environment.h"

#include <QFile>
#include <unistd.h>

using namespace velloran;

namespace {
// Forwards to the real handle and calls scriptEnded once, on the first exitStatus reading other
// than kStillActive.
class WatchedProcess final : public ProcessHandle
{
public:
    WatchedProcess(std::unique_ptr<ProcessHandle> real, PairedShell& shell, qsizetype index)
        : m_real(std::move(real)), m_shell(shell), m_index(index)
    {
    }

    std::optional<qint32> exitStatus() override
    {
        const std::optional<qint32> status = m_real->exitStatus();
        if (!m_ended && status != kStillActive) {
            m_ended = true;
            m_shell.scriptEnded(m_index);
        }
        return status;
    }
    // Waiting alone records nothing; the end is noted at the next exitStatus call.
    void waitForExit(int timeoutMs) override { m_real->waitForExit(timeoutMs); }

private:
    std::unique_ptr<ProcessHandle> m_real;
    PairedShell& m_shell;
    qsizetype m_index;
    bool m_ended = false;
};

QByteArray native(const QString& folder, const char* name)
{
    return QFile::encodeName(folder + u'/' + QLatin1String(name));
}
} // namespace

// The real shell gets the system interpreter and a predicate that answers false for every path.
PairedShell::PairedShell(QString directFolder)
    : m_real(SystemEnvironment().interpreterPath(), [](const QString&) { return false; }),
      m_directFolder(std::move(directFolder))
{
}

ShellLaunch PairedShell::execute(quintptr ownerWindow, const QString& verb, const QString& file,
                                 const QString& parameters, const QString& folder,
                                 qint32 showCommand)
{
    // The entry is added before anything can fail, so the index stays valid for convertDirectly
    // and scriptEnded.
    const qsizetype index = m_scripts.size();
    m_scripts << Script{};
    const bool paired = !m_directFolder.isEmpty() && !folder.isEmpty();
    if (paired) {
        // A link of its own to the file the run has just staged: the script
        // deletes the staged name.
        const QByteArray source = native(m_directFolder, WorkFile::Source);
        ::unlink(source.constData());
        // A failed link only sets the flag; an even index still runs its direct conversion.
        if (::link(native(folder, WorkFile::Source).constData(), source.constData()) != 0)
            m_directFailed = true;
        // Index 0 converts before its launch, index 1 after its end, index 2 before again, and so
        // on.
        if (index % 2 == 0)
            convertDirectly(index);
    }
    // Stamped after any direct conversion, so that its time stays out of the script's.
    m_scripts[index].launchedAt = Measure::nowNs();
    ShellLaunch launch = m_real.execute(ownerWindow, verb, file, parameters, folder, showCommand);
    // Without a process handle, nothing calls scriptEnded for this index.
    if (launch.process)
        launch.process = std::make_unique<WatchedProcess>(std::move(launch.process), *this, index);
    return launch;
}

void PairedShell::scriptEnded(qsizetype index)
{
    m_scripts[index].endSeenAt = Measure::nowNs();
    // Runs inside the exitStatus call that first saw the end; the link made at launch has outlived
    // the staged name the script deleted.
    if (!m_directFolder.isEmpty() && index % 2 == 1)
        convertDirectly(index);
}

// The script's lines, run directly on the linked file.
void PairedShell::convertDirectly(qsizetype index)
{
    const QByteArray here = QFile::encodeName(m_directFolder);
    const qint64 start = Measure::nowNs();
    Script& script = m_scripts[index];
    // Both tools run even when decoding failed, and each adds its processor time to this script's
    // entry.
    const bool decoded =
        Measure::runQuietly("oggdec", {WorkFile::Source}, here, script.directProcessorNs) == 0;
    const bool encoded = Measure::runQuietly("lame", {WorkFile::Wave, WorkFile::Result}, here,
                                             script.directProcessorNs) == 0;
    script.directNs = Measure::nowNs() - start;
    m_directFailed = m_directFailed || !decoded || !encoded;
    // All three names are removed so that the next link and conversion start from an empty folder.
    for (const char* name : {WorkFile::Source, WorkFile::Wave, WorkFile::Result})
        ::unlink(native(m_directFolder, name).constData());
}

qint64 PairedShell::directTotalNs() const
{
    qint64 total = 0;
    for (const Script& script : m_scripts)
        total += script.directNs;
    return total;
}

qint64 PairedShell::directProcessorNs() const
{
    qint64 total = 0;
    for (const Script& script : m_scripts)
        total += script.directProcessorNs;
    return total;
}

qint64 PairedShell::scriptTotalNs() const
{
    qint64 total = 0;
    // The sum of the intervals from each launch to the first status read that saw its end.
    for (const Script& script : m_scripts)
        total += script.endSeenAt - script.launchedAt;
    return total;
}
