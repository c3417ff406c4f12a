// The conversion overhead and the program's own cost per item: the real run
// against the same tools run directly on the same staged files, side by side.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "Figures.h"
#include "logic/engine/ConversionRun.h"
#include "logic/engine/Tags.h"
#include "logic/options/OutputOptions.h"
#include "logic/settings/SettingsStore.h"
#include "Measure.h"
#include "PairedShell.h"
#include "support/AudioFixtures.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindowHost.h"
#include "support/ScriptedUserInterface.h"

#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velloran;

namespace {
// Figure 1 converts 20 files of 60 s each, three times over, while figure 5 uses 200 files of half
// a second; the designed pause enters only as a shown figure of 3 s times the item count.
constexpr int kLongItems = 20;
constexpr double kLongSeconds = 60.0;
constexpr int kLongRuns = 3;
constexpr int kShortItems = 200;
constexpr double kShortSeconds = 0.5;
constexpr double kDesignedPauseSeconds = 3.0;

// The results a run must have left in `out`; empty when all are there.
QStringList missingResults(const QStringList& sources, const QString& out)
{
    QStringList missing;
    for (const QString& source : sources) {
        // Only the last suffix is swapped: "track 1.ogg" is looked for as out/track 1.mp3 and
        // "a.b.ogg" as out/a.b.mp3. An empty file counts as missing, as an absent one does.
        const QString mp3 = out + u'/' + QFileInfo(source).completeBaseName() + u".mp3";
        if (!QFileInfo(mp3).isFile() || QFileInfo(mp3).size() == 0)
            missing << mp3;
    }
    return missing;
}

// A run that did not convert every file measured something else: it fails.
bool checkRun(BenchReport& report, const ScriptedUserInterface& ui, const PairedShell& shell,
              const QStringList& sources, const QString& out, qsizetype scriptsSoFar)
{
    const QStringList missing = missingResults(sources, out);
    // A good run shows exactly one message box, holding the Done text. The shell must report no
    // failed direct run, and its script list must hold exactly scriptsSoFar entries.
    const bool ok = ui.boxTexts() == QStringList{QLatin1String(RunMessage::Done)} &&
                    missing.isEmpty() && !shell.directFailed() &&
                    shell.scripts().size() == scriptsSoFar;
    // The failure row carries the count of missing results and every box text joined by " | ", so
    // a wrong message shows in the report.
    if (!ok)
        report.failure(QStringLiteral("the run"),
                       QStringLiteral("%1 results missing; boxes: %2")
                           .arg(missing.size())
                           .arg(ui.boxTexts().join(QStringLiteral(" | "))));
    return ok;
}

// A run's work folder of its own: `TEMP` names it.
void workIn(FakeEnvironment& environment, const QString& folder)
{
    // Each figure points TEMP at a folder of its own under scratch, so the figures' runs never
    // share a work folder.
    environment.variables.insert(QStringLiteral("TEMP"), Measure::privateFolder(folder));
}

// One click of "Start Converting" over `sources` into `out`, without the
// designed pause; the time the run itself took.
qint64 convertInto(const QStringList& sources, const QString& out, const QString& scratch,
                   Shell& shell, Environment& environment, ScriptedUserInterface& ui)
{
    // The host, options and run are built afresh on each call, but the settings file is always
    // scratch/settings.ini, so calls with the same scratch share it.
    FakeWindowHost host;
    host.list.appendRows(sources);
    SettingsStore settings(scratch + QStringLiteral("/settings.ini"));
    OutputOptions options(settings, ui);
    options.setOption(OutputOption::InFolder, true);
    options.setFolder(out + u'/');
    ConversionRun run(host, options, ui, shell, environment);
    run.setPauseMilliseconds(0);
    // Only convertList is timed; building the host, the options and the run stays outside the
    // figure.
    const qint64 start = Measure::nowNs();
    run.convertList();
    return Measure::nowNs() - start;
}

// Plain unit conversions for the report: 1,500,000,000 ns gives 1.5 s, or 1500 ms.
double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

double milliseconds(qint64 ns)
{
    return double(ns) / 1e6;
}
} // namespace

void ConversionOverheadFigure(BenchReport& report, const QString& scratch)
{
    report.section(QStringLiteral("1. Conversion overhead: %1 files of %2 s, pause 0")
                       .arg(kLongItems)
                       .arg(kLongSeconds));
    QStringList sources;
    // If oggenc cannot make the sources, there is nothing to measure, so the figure records a
    // failure and stops.
    if (!Measure::makeOggFiles(scratch + QStringLiteral("/long/track %1.ogg"), kLongItems,
                               kLongSeconds, sources)) {
        report.failure(QStringLiteral("making the Ogg files"), QStringLiteral("oggenc failed"));
        return;
    }
    const QString out = Measure::privateFolder(scratch + QStringLiteral("/long-out"));
    // All three runs share the same shell, so its totals read below add up over every run.
    PairedShell shell(Measure::privateFolder(scratch + QStringLiteral("/long-direct")));
    FakeEnvironment environment;
    workIn(environment, scratch + QStringLiteral("/long-work"));
    // More than one run: the machine's other work weighs less on the figure.
    qint64 wall = 0;
    const qint64 processorBefore = Measure::processorNs();
    for (int r = 0; r < kLongRuns; ++r) {
        ScriptedUserInterface ui;
        wall += convertInto(sources, out, scratch, shell, environment, ui);
        // The shell's script list keeps growing across runs, so the expected count is cumulative:
        // with 20 files, it is 40 after the second run.
        if (!checkRun(report, ui, shell, sources, out, (r + 1) * sources.size()))
            return;
    }

    const qint64 direct = shell.directTotalNs();
    // The value is the runs' wall time less the shell's direct time, and the baseline is that
    // direct time. For example, 130 s of wall against 63 s direct gives 67 / 63 ≈ 1.06, which is
    // above 1.05 and fails.
    report.ratioTarget(QStringLiteral("%1 runs vs oggdec + lame directly").arg(kLongRuns),
                       seconds(wall - direct), seconds(direct), BenchReport::Unit::Seconds, 1.05);
    report.info(QStringLiteral("of which waiting on the scripts"), seconds(shell.scriptTotalNs()),
                seconds(direct), BenchReport::Unit::Seconds);
    // Processor time is not stretched by the machine's other work: the same
    // comparison, steadier on a busy machine.
    const qint64 processor = Measure::processorNs() - processorBefore;
    const qint64 directProcessor = shell.directProcessorNs();
    // The process's processor time since before the first run, less the shell's direct share, set
    // against that share.
    report.info(QStringLiteral("processor time, the program, interpreter, tools"),
                seconds(processor - directProcessor), seconds(directProcessor),
                BenchReport::Unit::Seconds);
    // With a baseline of 0, this shows 3 s times 20 items, 60 s, that the runs here left out.
    report.info(QStringLiteral("designed pause, not included: 3 s x %1").arg(kLongItems),
                kDesignedPauseSeconds * kLongItems, 0, BenchReport::Unit::Seconds);
}

namespace {
// What carrying the tags costs an item whose source has the usual fields and a
// 500 KB cover picture: reading them from the Ogg file, writing them into a
// fresh copy of its MP3.
void tagCostFigure(BenchReport& report, const QString& scratch, const QString& mp3)
{
    constexpr int kItems = 100;
    const QString ogg = scratch + QStringLiteral("/tagged.ogg");
    QStringList made;
    if (!Measure::makeOggFiles(scratch + QStringLiteral("/tagged/%1.ogg"), 1, kShortSeconds,
                               made) ||
        !QFile::copy(made.first(), ogg)) {
        report.failure(QStringLiteral("making the tagged file"), QStringLiteral("oggenc failed"));
        return;
    }
    // A picture block: front cover, its MIME type, no description, sizes, the data.
    QByteArray picture;
    // Each of the first two values goes in as four big-endian bytes: three zero bytes, then the
    // value, which fits in one byte.
    for (const quint32 value : {3u, 9u})
        picture += QByteArray(3, '\0') + char(value);
    picture += "image/png";
    for (int field = 0; field < 5; ++field)
        picture += QByteArray(4, '\0');
    // The data length, 512,000, is written most significant byte first, followed by that many
    // filler bytes.
    const quint32 size = 500 * 1024;
    picture += char(size >> 24);
    picture += char(size >> 16);
    picture += char(size >> 8);
    picture += char(size);
    picture += QByteArray(size, '\x42');
    QFile comments(scratch + QStringLiteral("/comments.txt"));
    comments.open(QIODevice::WriteOnly);
    // A picture block travels in a comment as Base64, so the 500 KB cover adds about 683 KB of
    // text to the comment file.
    comments.write("TITLE=A title\nARTIST=An artist\nALBUM=An album\nTRACKNUMBER=3\n"
                   "DATE=2021\nGENRE=Ambient\nMETADATA_BLOCK_PICTURE=" +
                   picture.toBase64() + '\n');
    comments.close();
    // With -w -c, vorbiscomment replaces the Ogg file's comments with those in the text file. Its
    // own result is not checked; the read below checks it.
    Measure::runCapturing(QStringLiteral("vorbiscomment"),
                          {QStringLiteral("-w"), QStringLiteral("-c"), comments.fileName(), ogg});
    const QString modules = QCoreApplication::applicationDirPath();
    // Reading back exactly one picture proves the tagging worked; any other count fails the
    // figure.
    if (readOggVorbisTags(ogg, modules).pictures.size() != 1) {
        report.failure(QStringLiteral("tagging the file"), QStringLiteral("vorbiscomment failed"));
        return;
    }
    // The module is loaded by now (above): what follows is what every further
    // item costs, over enough items that one slow moment weighs little.
    qint64 spent = 0;
    // Each item writes onto a fresh copy of the run's MP3, so no item sees tags an earlier one
    // left. The copy is removed first because QFile::copy does not overwrite. Removing and copying
    // stay outside the timed span.
    for (int item = 0; item < kItems; ++item) {
        const QString copy = scratch + QStringLiteral("/tagged.mp3");
        QFile::remove(copy);
        QFile::copy(mp3, copy);
        const qint64 start = Measure::nowNs();
        const SourceTags tags = readOggVorbisTags(ogg, modules);
        const bool written = writeMp3Tags(tags, copy, modules).has_value();
        spent += Measure::nowNs() - start;
        // A failed write or a lost picture in any single item fails the whole figure, with no
        // partial row.
        if (!written || tags.pictures.size() != 1) {
            report.failure(QStringLiteral("carrying tags"), QStringLiteral("not carried"));
            return;
        }
    }
    QFile::remove(scratch + QStringLiteral("/tagged.mp3"));
    // The row shows the mean per item, with no baseline. For example, 320 ms over 100 items is 3.2
    // ms, under the 5 ms limit.
    report.limitTarget(QStringLiteral("per item: carrying tags, 500 KB cover"),
                       milliseconds(spent) / kItems, 0, BenchReport::Unit::Milliseconds, 5);
}
} // namespace

void CostPerItemFigure(BenchReport& report, const QString& scratch)
{
    report.section(QStringLiteral("5. Cost per item: %1 files of %2 s on the real window, pause 0")
                       .arg(kShortItems)
                       .arg(kShortSeconds));
    QStringList sources;
    if (!Measure::makeOggFiles(scratch + QStringLiteral("/short/item %1.ogg"), kShortItems,
                               kShortSeconds, sources)) {
        report.failure(QStringLiteral("making the Ogg files"), QStringLiteral("oggenc failed"));
        return;
    }
    const QString out = Measure::privateFolder(scratch + QStringLiteral("/short-out"));
    PairedShell shell(Measure::privateFolder(scratch + QStringLiteral("/short-direct")));
    BenchWindow window(shell);
    workIn(window.environment, scratch + QStringLiteral("/short-work"));
    // The output folder is typed into the window's folder box, and the rows are added straight to
    // its list. Processing events lets the window catch up before the clock starts.
    window.control<QLineEdit>("Text1")->setText(out + u'/');
    window.form().fileList().appendRows(sources);
    QCoreApplication::processEvents();

    const qint64 start = Measure::nowNs();
    // The click is timed as the whole run, so the figure depends on the click returning only once
    // the conversion has finished; checkRun then confirms the results.
    QTest::mouseClick(window.control<QPushButton>("PushButton2"), Qt::LeftButton);
    const qint64 wall = Measure::nowNs() - start;
    if (!checkRun(report, window.ui, shell, sources, out, sources.size()))
        return;

    // Every row is per item. For example, 40 s of wall with 30 s direct gives (40000 − 30000) /
    // 200 = 50 ms total, and 150 ms of the tools' own time.
    const double n = kShortItems;
    const double direct = milliseconds(shell.directTotalNs()) / n;
    const double total = milliseconds(wall - shell.directTotalNs()) / n;
    const double waiting = milliseconds(shell.scriptTotalNs()) / n;
    report.info(QStringLiteral("per item: total"), total, direct, BenchReport::Unit::Milliseconds);
    report.info(QStringLiteral("per item: the tools' own time (run directly)"), direct, 0,
                BenchReport::Unit::Milliseconds);
    report.info(QStringLiteral("per item: waiting on the script"), waiting, direct,
                BenchReport::Unit::Milliseconds);
    report.info(QStringLiteral("per item: of that, interpreter and launch"), waiting - direct, 0,
                BenchReport::Unit::Milliseconds);
    report.limitTarget(QStringLiteral("per item: the rest (staging, copies, list, bar)"),
                       total - waiting, direct, BenchReport::Unit::Milliseconds, 20);
    // The tag figure reuses the MP3 this run made from the first source, so it can only follow a
    // run that checked out.
    tagCostFigure(report, scratch,
                  out + u'/' + QFileInfo(sources.first()).completeBaseName() +
                      QStringLiteral(".mp3"));
}

namespace {
// 25,800,000 / 1,048,576 ≈ 24.6 MiB. Each side of the comparison is measured three times.
constexpr qint64 kCoverBytes = 25800000; // 24.6 MiB
constexpr int kCoverRuns = 3;

// A picture block of `size` bytes of image: front cover, PNG.
QByteArray coverBlock(qint64 size)
{
    QByteArray block;
    // Appends a value as four bytes, most significant first, so 3 becomes 00 00 00 03.
    const auto be32 = [&block](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            block += char(value >> shift);
    };
    be32(3);
    be32(9);
    block += "image/png";
    be32(0);
    for (int field = 0; field < 4; ++field)
        be32(0);
    be32(quint32(size));
    // The data starts with these 8 bytes, and they count towards size. The filler therefore adds
    // size − 8, making the data exactly size bytes long.
    block += QByteArray("\x89PNG\r\n\x1a\n", 8);
    block.resize(block.size() + size - 8, '\x42');
    return block;
}

// The peak memory of a child process converting `source`, in MiB; 0 when the
// run failed.
double runPeakMiB(const QString& source, const QString& scratch,
                  const QString& child = QStringLiteral("--cover-memory-child"))
{
    // The benchmark runs itself again with the child flag, so each measurement gets a fresh
    // process and a peak of its own.
    const QByteArray out =
        Measure::runCapturing(QCoreApplication::applicationFilePath(), {child, source, scratch});
    // Output that is not a number, such as nothing from a child that failed, parses as 0; the
    // callers take that as a failure.
    return Measure::kibToMiB(out.trimmed().toLongLong());
}
} // namespace

int CoverMemoryChild(const QString& source, const QString& scratch, bool lostLyrics)
{
    const QString out = Measure::privateFolder(scratch + QStringLiteral("/out"));
    PairedShell shell{QString()};
    FakeEnvironment environment;
    workIn(environment, scratch + QStringLiteral("/work"));
    ScriptedUserInterface ui;
    convertInto({source}, out, scratch, shell, environment, ui);
    // Every tag carried (but the lyrics too large, when they are), or the
    // figure measured something else.
    const QString box = ui.boxTexts().value(0);
    const bool asMeant = lostLyrics ? box.startsWith(QLatin1String(RunMessage::Done)) &&
                                          box.contains(QLatin1String(": LYRICS="))
                                    : box == QLatin1String(RunMessage::Done);
    // On any mismatch the child exits with 1 and prints nothing, so the parent reads 0 and fails
    // the figure.
    if (ui.boxTexts().size() != 1 || !asMeant || missingResults({source}, out).size() > 0)
        return 1;
    // VmHWM is this process's peak resident size so far, so it covers the whole conversion.
    std::printf("%lld\n", Measure::statusKiB("VmHWM"));
    return 0;
}

void CoverMemoryFigure(BenchReport& report, const QString& scratch)
{
    const double coverMiB = double(kCoverBytes) / (1024 * 1024);
    report.section(QStringLiteral("6. Tags with a %1 MiB cover: one file of %2 s, its peak memory "
                                  "vs the same file without the cover, median of %3")
                       .arg(coverMiB, 0, 'f', 1)
                       .arg(kShortSeconds)
                       .arg(kCoverRuns));
    QStringList made;
    if (!Measure::makeOggFiles(scratch + QStringLiteral("/cover/%1.ogg"), 2, kShortSeconds, made)) {
        report.failure(QStringLiteral("making the Ogg files"), QStringLiteral("oggenc failed"));
        return;
    }
    const QList<QByteArray> fields = {"TITLE=A title", "ARTIST=An artist", "ALBUM=An album",
                                      "TRACKNUMBER=3", "DATE=2021"};
    // Both files get the same five fields, and only the second also gets the cover, so the
    // difference in peak memory is the cover's.
    if (!AudioFixtures::replaceComments(made[0], fields) ||
        !AudioFixtures::replaceComments(
            made[1], fields + QList<QByteArray>{"METADATA_BLOCK_PICTURE=" +
                                                coverBlock(kCoverBytes).toBase64()})) {
        report.failure(QStringLiteral("tagging the files"), QStringLiteral("not written"));
        return;
    }
    QList<double> without, with;
    // Each round measures both files, each in its own child and its own folder (run-0a, run-0b,
    // and so on).
    for (int r = 0; r < kCoverRuns; ++r) {
        without << runPeakMiB(made[0], scratch + QStringLiteral("/cover/run-%1a").arg(r));
        with << runPeakMiB(made[1], scratch + QStringLiteral("/cover/run-%1b").arg(r));
        if (without.last() <= 0 || with.last() <= 0) {
            report.failure(QStringLiteral("the run"), QStringLiteral("a child process failed"));
            return;
        }
    }
    // The median peaks are compared: the cover may add at most three times its own size, 3 × 24.6
    // ≈ 73.8 MiB.
    report.deltaTarget(QStringLiteral("peak memory (VmHWM), with the cover vs without"),
                       Measure::median(with), Measure::median(without), BenchReport::Unit::MiB,
                       3 * coverMiB);
}

namespace {
constexpr qint64 kLyricsBytes = 100000000; // 100 MB, past the 16 MB carried for a text
// 15,000,000 bytes stays under the 16 MB carried for a text, giving a case where the lyrics do go
// into the tag.
constexpr qint64 kCarriedLyricsBytes = 15000000;
} // namespace

void CommentMemoryFigure(BenchReport& report, const QString& scratch)
{
    report.section(QStringLiteral("7. Tags with a %1 MB LYRICS value: one file of %2 s, its peak "
                                  "memory vs the same file without it, median of %3")
                       .arg(kLyricsBytes / 1000000)
                       .arg(kShortSeconds)
                       .arg(kCoverRuns));
    QStringList made;
    if (!Measure::makeOggFiles(scratch + QStringLiteral("/lyrics/%1.ogg"), 3, kShortSeconds,
                               made)) {
        report.failure(QStringLiteral("making the Ogg files"), QStringLiteral("oggenc failed"));
        return;
    }
    const QList<QByteArray> fields = {"TITLE=A title", "ARTIST=An artist", "ALBUM=An album"};
    // The three files share three fields, then carry no lyrics, 100 MB of lyrics and 15 MB of
    // lyrics, in that order.
    if (!AudioFixtures::replaceComments(made[0], fields) ||
        !AudioFixtures::replaceComments(
            made[1], fields + QList<QByteArray>{"LYRICS=" + QByteArray(kLyricsBytes, 'l')}) ||
        !AudioFixtures::replaceComments(
            made[2],
            fields + QList<QByteArray>{"LYRICS=" + QByteArray(kCarriedLyricsBytes, 'l')})) {
        report.failure(QStringLiteral("tagging the files"), QStringLiteral("not written"));
        return;
    }
    QList<double> without, with, carried;
    for (int r = 0; r < kCoverRuns; ++r) {
        const QString run = scratch + QStringLiteral("/lyrics/run-%1").arg(r);
        without << runPeakMiB(made[0], run + u'a');
        // Only the 100 MB file runs under the comment child flag.
        with << runPeakMiB(made[1], run + u'b', QStringLiteral("--comment-memory-child"));
        carried << runPeakMiB(made[2], run + u'c');
        if (without.last() <= 0 || with.last() <= 0 || carried.last() <= 0) {
            report.failure(QStringLiteral("the run"), QStringLiteral("a child process failed"));
            return;
        }
    }
    // 100,000,000 / 1,048,576 ≈ 95.4 MiB, so the lyrics may add at most about 286 MiB to the peak.
    const double lyricsMiB = double(kLyricsBytes) / (1024 * 1024);
    report.deltaTarget(QStringLiteral("peak memory (VmHWM), with the lyrics vs without"),
                       Measure::median(with), Measure::median(without), BenchReport::Unit::MiB,
                       3 * lyricsMiB);
    report.info(QStringLiteral("the same with %1 MB of lyrics, carried into the tag")
                    .arg(kCarriedLyricsBytes / 1000000),
                Measure::median(carried), Measure::median(without), BenchReport::Unit::MiB);
}
