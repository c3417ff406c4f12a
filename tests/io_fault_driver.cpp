// One conversion run without a window, for tests/check-io-faults, which runs
// it under strace with faults injected.
//
//   io_fault_driver make-ogg PATH SECONDS
//       a tagged Ogg with a small cover picture
//   io_fault_driver run SOURCE folder|beside OUTFOLDER TEMP
//       converts SOURCE and prints the closing message
//   io_fault_driver mp3-length PATH
//       the MP3's decoded length in seconds, or -1

#include "logic/engine/ConversionRun.h"
#include "logic/options/OutputOptions.h"
#include "logic/settings/SettingsStore.h"
#include "platform/LinuxShell.h"
#include "support/AudioFixtures.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempSettings.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <QCoreApplication>
#include <sys/uio.h>
#include <unistd.h>

using namespace velloran;

namespace {

QByteArray tinyPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                               "1f15c4890000000a49444154789c63000100000500010d0a2db4000000"
                               "0049454e44ae426082");
}

int makeOgg(const QString& path, double seconds)
{
    const bool made =
        AudioFixtures::writeOgg(path, seconds) &&
        AudioFixtures::replaceComments(
            path, {"TITLE=Song", "ARTIST=Band",
                   "METADATA_BLOCK_PICTURE=" + AudioFixtures::pictureBlock(tinyPng(), "front")});
    return made ? 0 : 1;
}

int run(const QString& source, bool inFolder, const QString& out, const QString& temp)
{
    FakeEnvironment env;
    env.variables.insert("TEMP", temp);
    ScriptedUserInterface ui;
    FakeWindowHost host;
    TempSettings settingsFolder;
    SettingsStore settings(settingsFolder.file());
    OutputOptions options(settings, ui);
    options.setFolder(out + '/');
    options.setOption(OutputOption::InFolder, inFolder);
    options.setOption(OutputOption::BesideSource, !inFolder);
    LinuxShell shell(env.interpreterPath(), [](const QString&) { return false; });
    host.list << source;
    ConversionRun conversion(host, options, ui, shell, env);
    conversion.setPauseMilliseconds(0);
    // The harness attaches strace here, so that the counts of its faults
    // begin with the run.
    if (qEnvironmentVariableIsSet("VELLORAN_FAULT_STOP"))
        ::raise(SIGSTOP);
    // A call the harness finds in the trace: every call before it is the
    // driver's own setting up, not the run's.
    [[maybe_unused]] const int starts =
        ::faccessat(AT_FDCWD, "/velloran-fault-run-starts", F_OK, 0);
    conversion.convertList();
    [[maybe_unused]] const int ends = ::faccessat(AT_FDCWD, "/velloran-fault-run-ends", F_OK, 0);
    // Told with writev, a call the sweeps never fail: a failed write of the
    // driver's own is no fault of the run.
    QByteArray text = ui.boxTexts().join("\n---\n").toUtf8();
    for (qsizetype at = 0; at < text.size();) {
        iovec part{text.data() + at, size_t(text.size() - at)};
        const ssize_t n = ::writev(STDOUT_FILENO, &part, 1);
        if (n <= 0)
            return 3;
        at += n;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "make-ogg")
        return makeOgg(args[2], args[3].toDouble());
    if (args.size() == 3 && args[1] == "mp3-length") {
        std::printf("%.3f\n", AudioFixtures::mp3Duration(args[2]));
        return 0;
    }
    if (args.size() == 6 && args[1] == "run" && (args[3] == "folder" || args[3] == "beside"))
        return run(args[2], args[3] == "folder", args[4], args[5]);
    std::fprintf(stderr, "usage: io_fault_driver make-ogg PATH SECONDS | mp3-length PATH |"
                         " run SOURCE folder|beside OUTFOLDER TEMP\n");
    return 2;
}
