/*
 * Runs the tool kit's conversion script for real in a throwaway work folder and checks what it
 * leaves behind. The test writes the embedded lame, oggdec and script resources into that folder,
 * marks the two programs executable, and copies the source in twice, once as the source and once
 * as the sentinel. It then launches the script through LinuxShell and waits. Afterwards the
 * sentinel, source and wave files must be gone, a real Ogg source must have produced an MP3 of the
 * right length, and the tool files must still be there.
 */
#include "logic/engine/Launcher.h"
#include "logic/engine/ToolKit.h"
#include "logic/fsutil/FileOps.h"
#include "platform/EventPass.h"
#include "platform/LinuxShell.h"
#include "support/AudioFixtures.h"
#include "support/TempTree.h"

#include <QFile>
#include <QtTest>

using namespace velloran;

// The tool kit's script run for real: the embedded oggdec and lame, our
// interpreter, and the sentinel protocol in a private work folder.
class TestScriptEndToEnd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptConvertsAndSignalsCompletion_data();
    void scriptConvertsAndSignalsCompletion();
};

void TestScriptEndToEnd::scriptConvertsAndSignalsCompletion_data()
{
    QTest::addColumn<bool>("realOgg");
    QTest::newRow("Ogg Vorbis source") << true;
    // Decoding fails; the later lines still run, clean up and signal.
    QTest::newRow("source that is no Ogg Vorbis") << false;
}

void TestScriptEndToEnd::scriptConvertsAndSignalsCompletion()
{
    QFETCH(bool, realOgg);
    constexpr double seconds = 1.5;

    TempTree tree;
    const QString source = tree.path(QStringLiteral("source.ogg"));
    // For the false row the file starts with "OggS" but holds no stream, so oggdec fails while the
    // rest of the script still runs.
    if (realOgg)
        QVERIFY(AudioFixtures::writeOgg(source, seconds));
    else
        tree.file(QStringLiteral("source.ogg"), "OggS? not really");

    const QString T = tree.folder(QStringLiteral("work"));
    const auto work = [&T](const char* name) -> QString {
        return T + u'/' + QLatin1StringView(name);
    };
    const struct
    {
        int id;
        const char* name;
        bool program;
    } kit[] = {{ToolResource::Lame, WorkFile::Lame, true},
               {ToolResource::OggDec, WorkFile::OggDec, true},
               {ToolResource::Script, WorkFile::Script, false}};
    for (const auto& tool : kit) {
        WriteBytesToFile(readResource(tool.id), work(tool.name));
        if (tool.program)
            QFile::setPermissions(work(tool.name),
                                  QFile::permissions(work(tool.name)) | QFile::ExeOwner);
    }
    CopyFileChecked(source, work(WorkFile::Source));
    // The sentinel is a copy of the source; the script deleting it is the completion signal that
    // is polled for below.
    CopyFileChecked(work(WorkFile::Source), work(WorkFile::Sentinel));
    QVERIFY(FileExists(work(WorkFile::Sentinel)));

    QStringList handedToDesktop;
    LinuxShell shell(QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd"),
                     [&handedToDesktop](const QString& target) {
                         handedToDesktop << target;
                         // Returning true reports success, and the recorded list must stay empty,
                         // since a conversion run hands nothing to the desktop.
                         return true;
                     });
    const QString commandText = u'"' + work(WorkFile::Script) + u'"';
    EventPass events;
    // LaunchAndWait must return 0 for both rows, including the one where decoding fails.
    QCOMPARE(LaunchAndWait(shell, events, commandText, 0, T), 0);
    QCOMPARE(handedToDesktop, QStringList());

    // QTRY_VERIFY polls until the file is gone or QtTest's default timeout passes, so cleanup that
    // finishes just after LaunchAndWait returns still counts.
    QTRY_VERIFY(!FileExists(work(WorkFile::Sentinel)));
    QTRY_VERIFY(!FileExists(work(WorkFile::Source)));
    QTRY_VERIFY(!FileExists(work(WorkFile::Wave)));
    if (realOgg) {
        QVERIFY(FileExists(work(WorkFile::Result)));
        const double duration = AudioFixtures::mp3Duration(work(WorkFile::Result));
        // The MP3 must last within 0.1 s of the 1.5 s of Ogg written, and the failure message
        // shows the measured length.
        QVERIFY2(qAbs(duration - seconds) < 0.1, QByteArray::number(duration));
    }
    // The script leaves the tool kit alone; removing it is the run's business.
    for (const auto& tool : kit)
        QVERIFY(FileExists(work(tool.name)));
}

QTEST_GUILESS_MAIN(TestScriptEndToEnd)
#include "tst_script_endtoend.moc"
