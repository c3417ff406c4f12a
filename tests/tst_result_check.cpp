/*
 * Tests how a conversion run judges its MP3 results against their Ogg sources. Sources of unusual
 * layout are built in memory from two Ogg Vorbis files made once in initTestCase, and each is
 * checked three ways: against the real decoder's playing time through AudioFixtures, against
 * probeOggVorbis, and through a full run with RunFixture. judgeResult's verdicts come from a table
 * of source and result lengths, and RunReport's closing message from added doubtful results.
 * Several tests swap the run's encoder for a shell script that spoils its output, to see that
 * short or long results are kept, named and never written over an earlier file.
 */
#include "logic/engine/ConversionRun.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/RunReport.h"
#include "logic/engine/ToolKit.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace velloran;

// Declared so that both enums can serve as table columns read back with QFETCH.
Q_DECLARE_METATYPE(ResultVerdict)
Q_DECLARE_METATYPE(OggCodec)

namespace {
// Sources of unusual layout, each made from the bytes of two short files
// oggenc made: "a" (3 s) and "b" (2 s).
struct Sources
{
    // Bytes of the 3 s file; every built source starts from these.
    QByteArray a;
    // Bytes of the 2 s file, its serial set to one more than a's.
    QByteArray b;
};

// Marks an unknown length in the tables; known() turns any negative value into no value.
constexpr double kUnknown = -1;

std::optional<double> known(double seconds)
{
    // known(-1) gives no value while known(0.0) gives 0.0, so an empty result stays distinct from
    // an unknown one.
    return seconds < 0 ? std::nullopt : std::optional<double>(seconds);
}

quint32 serialOf(const QByteArray& ogg)
{
    // Copies the four bytes at offset 14 of the first page, the Ogg page's stream serial field, in
    // host byte order.
    quint32 serial = 0;
    std::memcpy(&serial, ogg.constData() + 14, 4);
    return serial;
}

QByteArray id3v2Tag()
{
    return QByteArray("ID3\x04\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, '\0');
}

QByteArray id3v1Tag()
{
    // Three marker letters, two 30-byte fields padded with zeros and 62 zero bytes, then the genre
    // byte; appended after the last page by the ID3v1 row.
    QByteArray tag = "TAG" + QByteArray("Title").leftJustified(30, '\0') +
                     QByteArray("Artist").leftJustified(30, '\0') + QByteArray(62, '\0');
    tag += char(12); // genre
    return tag;
}

// Index of the first page after the codec headers.
int firstAudioPage(const QList<QByteArray>& pages)
{
    for (int k = 0; k < pages.size(); ++k) {
        qint64 granule = 0;
        // Reads the eight-byte granule position at offset 6 of each page; header pages carry 0, so
        // the first nonzero one marks the audio.
        std::memcpy(&granule, pages[k].constData() + 6, 8);
        if (granule != 0)
            return k;
    }
    // With no nonzero granule the page count is returned, so an insert there appends at the end.
    return int(pages.size());
}

// A Skeleton stream beside the Vorbis one, as some muxers write it: its
// head first, a bone for the Vorbis stream after the beginnings, its end
// after the headers.
QByteArray withSkeleton(const QByteArray& ogg)
{
    constexpr quint32 serial = 0x5E1E;
    const QByteArray head =
        QByteArray("fishead\0", 8) + QByteArray("\x03\x00\x00\x00", 4) + QByteArray(52, '\0');
    const QByteArray bone = QByteArray("fisbone\0", 8) + QByteArray(44, '\0') +
                            QByteArray("Content-Type: audio/vorbis\r\n");
    QList<QByteArray> pages = AudioFixtures::oggPages(ogg);
    const int audio = firstAudioPage(pages);
    // Inserted from the back forward so the index audio still holds: the end page before the first
    // audio page, then the bone at 1 and the head at 0, each shifting the pages after it.
    pages.insert(audio, AudioFixtures::oggPage(0x04, 0, serial, 2, {QByteArray()}));
    pages.insert(1, AudioFixtures::oggPage(0, 0, serial, 1, {bone}));
    pages.insert(0, AudioFixtures::oggPage(0x02, 0, serial, 0, {head}));
    return pages.join();
}

// Theora video beside the Vorbis audio: its beginning first, as the format
// wants, its headers, then a frame after each audio page.
QByteArray withTheora(const QByteArray& ogg)
{
    constexpr quint32 serial = 0x7E0;
    const QByteArray id = "\x80theora" + QByteArray("\x03\x02\x01", 3) + QByteArray(32, '\x01');
    const QByteArray comment = "\x81theora" + QByteArray(8, '\0');
    const QByteArray setup = "\x82theora" + QByteArray(300, '\x55');
    QList<QByteArray> pages = AudioFixtures::oggPages(ogg);
    const int audio = firstAudioPage(pages);
    // The Theora first page opens the file, ahead of every Vorbis page.
    QList<QByteArray> muxed{AudioFixtures::oggPage(0x02, 0, serial, 0, {id})};
    quint32 sequence = 1;
    for (int k = 0; k < pages.size(); ++k) {
        // The comment and setup headers share one page, placed just before the first audio page.
        if (k == audio)
            muxed << AudioFixtures::oggPage(0, 0, serial, sequence++, {comment, setup});
        muxed << pages[k];
        if (k >= audio) {
            // The video page after the last Vorbis page gets flags 0x04, the others 0; each video
            // page's granule is its sequence number shifted left by 6.
            const quint8 flags = k + 1 == pages.size() ? 0x04 : 0;
            muxed << AudioFixtures::oggPage(flags, qint64(sequence) << 6, serial, sequence,
                                            {QByteArray(400, '\x11')});
            ++sequence;
        }
    }
    return muxed.join();
}

// The identification header's blocksize byte: the short nibble low.
constexpr int kBlocksizeOffset = 28;
// One below the largest qint64, written as a last granule position whose sample count must be read
// without overflow.
constexpr qint64 kNearLimit = std::numeric_limits<qint64>::max() - 1;

// Maps a row's kind name to the bytes of its source; a name not listed stops the whole test run
// through qFatal.
QByteArray build(const QString& kind, const Sources& s)
{
    if (kind == "plain")
        return s.a;
    if (kind == "one stray byte")
        return "\n" + s.a;
    if (kind == "any bytes before")
        return QByteArray("not a page ").repeated(300) + s.a;
    if (kind == "two ID3v2 tags")
        return id3v2Tag() + id3v2Tag() + s.a;
    if (kind == "two links")
        return s.a + s.b;
    // b is given a's serial number, so both links share one stream serial.
    if (kind == "two links, one serial")
        return s.a + AudioFixtures::withSerial(s.b, serialOf(s.a));
    if (kind == "Skeleton")
        return withSkeleton(s.a);
    if (kind == "Theora")
        return withTheora(s.a);
    if (kind == "cut at 95 %")
        return s.a.left(s.a.size() * 95 / 100);
    if (kind == "ID3v1 tag after")
        return s.a + id3v1Tag();
    if (kind == "last granule near 2^63")
        return AudioFixtures::withPageChanged(s.a, -1, kNearLimit);
    if (kind == "crafted") {
        // Short blocks longer than long ones, and the last granule near 2^63.
        const auto nibbles = quint8(s.a[27 + quint8(s.a[26]) + kBlocksizeOffset]);
        // Swaps the two nibbles; the shifts yield an int and the char keeps the low eight bits, so
        // 0xB8 would become 0x8B.
        const char swapped = char((nibbles >> 4) | (nibbles << 4));
        // The inner call writes the swapped byte into page 0, the outer one changes the last page
        // (-1) as the near-2^63 row does.
        return AudioFixtures::withPageChanged(
            AudioFixtures::withPageChanged(s.a, 0, 0, kBlocksizeOffset, swapped), -1, kNearLimit);
    }
    if (kind == "blocks of 2^15")
        return AudioFixtures::withPageChanged(s.a, 0, 0, kBlocksizeOffset, char(0xF8));
    if (kind == "no stream beginning")
        return AudioFixtures::oggPages(s.a).mid(1).join();
    qFatal("no such source: %s", qPrintable(kind));
}
} // namespace

class TestResultCheck final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void readsWhatTheDecoderReads_data();
    void readsWhatTheDecoderReads();
    void refusesWhatTheDecoderRefuses_data();
    void refusesWhatTheDecoderRefuses();
    void mp3Lengths();
    void everyValidSourceConverts_data();
    void everyValidSourceConverts();
    void killedEncoderIsNamed();
    void doubtfulResultsNeverReplaceAnEarlierFile_data();
    void doubtfulResultsNeverReplaceAnEarlierFile();
    void craftedSourceIsNotDone();
    void shortResultsAreListedAndCapped();

private:
    // Temporary folder holding a.ogg, b.ogg and the sources built by each test.
    TempTree m_tree;
    Sources m_sources;
};

void TestResultCheck::initTestCase()
{
    QVERIFY(AudioFixtures::writeOgg(m_tree.path("a.ogg"), 3.0, 440));
    QVERIFY(AudioFixtures::writeOgg(m_tree.path("b.ogg"), 2.0, 660));
    // oggenc draws serial numbers from the clock: two files made in one
    // second may share one.
    const QByteArray a = m_tree.read("a.ogg");
    // Forcing b's serial to a's plus one keeps the plain two-links row from turning into a
    // one-serial file by chance.
    m_sources = {a, AudioFixtures::withSerial(m_tree.read("b.ogg"), serialOf(a) + 1)};
}

void TestResultCheck::verdicts_data()
{
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("result");
    QTest::addColumn<ResultVerdict>("verdict");
    const auto row = [](const char* name, double source, double result, ResultVerdict verdict) {
        QTest::newRow(name) << source << result << verdict;
    };
    // The rows fix the bounds without stating them: 0.025 s short is Complete and 0.1 s short is
    // Short for both a 60 s and a 2 s source, while 0.15 s over 1.5 s is Complete and 6 s over 60
    // s is Long.
    row("whole", 60.0, 60.0, ResultVerdict::Complete);
    row("encoder rounding up", 60.0, 60.05, ResultVerdict::Complete);
    row("resampled, a frame longer", 1.5, 1.65, ResultVerdict::Complete);
    row("twice as long: a tool read wrong data", 1.5, 3.0, ResultVerdict::Long);
    row("a tenth longer", 60.0, 66.0, ResultVerdict::Long);
    row("a frame short", 60.0, 59.975, ResultVerdict::Complete);
    row("a tenth of a second short", 60.0, 59.9, ResultVerdict::Short);
    row("a second short of ten minutes", 600.0, 599.0, ResultVerdict::Short);
    row("killed encoder", 60.0, 57.0, ResultVerdict::Short);
    row("a third", 600.0, 206.0, ResultVerdict::Short);
    row("a frame short of a short source", 2.0, 1.975, ResultVerdict::Complete);
    row("a tenth of a second short of a short source", 2.0, 1.9, ResultVerdict::Short);
    row("a tenth of a short source", 1.0, 0.1, ResultVerdict::Short);
    // With no source length any audio in the result passes; a missing or zero-length result is
    // NoAudio whatever the source.
    row("unknown source, result with audio", kUnknown, 57.0, ResultVerdict::Complete);
    row("unknown source, no result", kUnknown, kUnknown, ResultVerdict::NoAudio);
    row("known source, no result", 60.0, kUnknown, ResultVerdict::NoAudio);
    row("known source, empty result", 60.0, 0.0, ResultVerdict::NoAudio);
    row("empty source, empty result", 0.0, 0.0, ResultVerdict::NoAudio);
}

void TestResultCheck::verdicts()
{
    QFETCH(double, source);
    QFETCH(double, result);
    QFETCH(ResultVerdict, verdict);
    const ResultJudgement judgement = judgeResult(known(source), known(result));
    QCOMPARE(judgement.verdict, verdict);
    // Whenever the result has audio, the judgement must carry the very length that was passed in.
    if (verdict != ResultVerdict::NoAudio)
        QCOMPARE(judgement.resultSeconds, result);
    if (verdict == ResultVerdict::Short)
        QCOMPARE(judgement.sourceSeconds, std::optional<double>(source));
}

void TestResultCheck::readsWhatTheDecoderReads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("truncated");
    // Negative: whatever the decoder gives.
    QTest::newRow("plain") << "plain" << 3.0 << false;
    QTest::newRow("one stray byte") << "one stray byte" << 3.0 << false;
    QTest::newRow("any bytes before") << "any bytes before" << 3.0 << false;
    QTest::newRow("two ID3v2 tags") << "two ID3v2 tags" << 3.0 << false;
    QTest::newRow("two links") << "two links" << 5.0 << false;
    QTest::newRow("two links, one serial") << "two links, one serial" << 5.0 << false;
    QTest::newRow("Skeleton") << "Skeleton" << 3.0 << false;
    QTest::newRow("Theora") << "Theora" << 3.0 << false;
    // Cut at 95 % the probe must report truncated; its length is whatever oggdec makes of it,
    // checked only as under 3 s.
    QTest::newRow("cut at 95 %") << "cut at 95 %" << -1.0 << true;
    QTest::newRow("ID3v1 tag after") << "ID3v1 tag after" << 3.0 << false;
}

// The playing time the reader finds is what the real decoder gives.
void TestResultCheck::readsWhatTheDecoderReads()
{
    QFETCH(QString, kind);
    QFETCH(double, seconds);
    QFETCH(bool, truncated);
    const QString path = m_tree.file("read/" + kind + ".ogg", build(kind, m_sources));
    const double decoded = AudioFixtures::oggDecodedDuration(path);
    // The decoder's own length is the reference, and every source here must decode to some audio.
    QVERIFY2(decoded > 0, "oggdec decodes it");
    if (seconds > 0)
        QVERIFY2(qAbs(decoded - seconds) < 0.02, qPrintable(QString::number(decoded)));
    else
        QVERIFY(decoded < 3.0);

    const OggVorbisProbe probe = probeOggVorbis(path);
    QVERIFY(probe.isVorbis);
    QCOMPARE(probe.codec, OggCodec::Vorbis);
    QVERIFY(probe.hasAudio);
    QCOMPARE(probe.channels, 2);
    QCOMPARE(probe.truncated, truncated);
    // Never more than the decoder gives, so that a whole result is never
    // called short. Across two links of one serial number the decoder keeps
    // the overlap of the first link's last block.
    QVERIFY(probe.certainSeconds);
    // certainSeconds may fall up to 0.02 s below the decoder's length but never above it beyond
    // 1e-6.
    QVERIFY2(*probe.certainSeconds <= decoded + 1e-6 && *probe.certainSeconds > decoded - 0.02,
             qPrintable(QString::number(*probe.certainSeconds)));
    // The room the decoder's wave takes, never more than it does: 16-bit stereo.
    const double waveBytes = 44 + decoded * 44100 * 4;
    QVERIFY(probe.waveBytes);
    // The lower bound allows 0.02 s of audio, 3528 bytes, less than the decoder's wave.
    QVERIFY2(*probe.waveBytes <= waveBytes + 1 && *probe.waveBytes > waveBytes - 0.02 * 44100 * 4,
             qPrintable(QString::number(*probe.waveBytes)));
}

void TestResultCheck::refusesWhatTheDecoderRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<OggCodec>("codec");
    QTest::newRow("crafted") << "crafted" << false << OggCodec::Vorbis;
    QTest::newRow("blocks of 2^15") << "blocks of 2^15" << false << OggCodec::Vorbis;
    // Without the first page the probe cannot name the codec, so it reports Other rather than
    // Vorbis.
    QTest::newRow("no stream beginning") << "no stream beginning" << false << OggCodec::Other;
    QTest::newRow("last granule near 2^63") << "last granule near 2^63" << true << OggCodec::Vorbis;
}

// Header fields the decoder refuses make the file undecodable for the reader
// too; a granule position near the limit is counted without overflow.
void TestResultCheck::refusesWhatTheDecoderRefuses()
{
    QFETCH(QString, kind);
    QFETCH(bool, decodes);
    QFETCH(OggCodec, codec);
    const QString path = m_tree.file("refused/" + kind + ".ogg", build(kind, m_sources));
    QCOMPARE(AudioFixtures::oggDecodedDuration(path) > 0, decodes);
    const OggVorbisProbe probe = probeOggVorbis(path);
    QCOMPARE(probe.isVorbis, decodes);
    QCOMPARE(probe.codec, codec);
    if (decodes) {
        QVERIFY(probe.certainSeconds);
        // kNearLimit samples at 44100 per second, about 2.09e14 s, must come out exactly.
        QCOMPARE(*probe.certainSeconds, double(kNearLimit) / 44100);
    }
}

void TestResultCheck::mp3Lengths()
{
    m_tree.folder("mp3");
    // A wave of no samples and one of 1 s, each encoded with the real lame below.
    QVERIFY(AudioFixtures::writeWav(m_tree.path("mp3/empty.wav"), 0));
    QVERIFY(AudioFixtures::writeWav(m_tree.path("mp3/one.wav"), 1.0));
    for (const char* name : {"empty", "one"}) {
        QProcess lame;
        lame.start("lame", {"--quiet", m_tree.path(QString("mp3/%1.wav").arg(name)),
                            m_tree.path(QString("mp3/%1.mp3").arg(name))});
        // Each encode may take up to 60 s and must exit with 0.
        QVERIFY(lame.waitForFinished(60000) && lame.exitCode() == 0);
    }
    // What the encoder makes of no samples at all is its own delay and padding.
    QCOMPARE(mp3Duration(m_tree.path("mp3/empty.mp3")), std::nullopt);
    const QByteArray one = m_tree.read("mp3/one.mp3");
    const std::optional<double> whole = mp3DurationOf(one);
    QVERIFY(whole && qAbs(*whole - 1.0) < 0.001);
    // Half of the file's bytes must still read as about half the length, within 0.05 s.
    const std::optional<double> half = mp3DurationOf(one.left(one.size() / 2));
    QVERIFY(half && qAbs(*half - 0.5) < 0.05);
    // 128 bytes starting with TAG after the audio, the usual size of a trailing tag, are not
    // counted as frames.
    QCOMPARE(mp3DurationOf(QByteArray(one + "TAG" + QByteArray(125, '\xff'))), whole);
    // Bytes holding no frame give no length, as does a missing file.
    QCOMPARE(mp3DurationOf(QByteArray(3000, 'z')), std::nullopt);
    QCOMPARE(mp3Duration(m_tree.path("mp3/missing.mp3")), std::nullopt);
}

void TestResultCheck::everyValidSourceConverts_data()
{
    // Reuses the same sources, so every source the probe reads is also put through a full
    // conversion.
    readsWhatTheDecoderReads_data();
}

// Through the real run and tools: an MP3 of the whole audio, and "Done.".
void TestResultCheck::everyValidSourceConverts()
{
    QFETCH(QString, kind);
    RunFixture f;
    const QString source = f.tree.file("in/x.ogg", build(kind, m_sources));
    const double decoded = AudioFixtures::oggDecodedDuration(source);
    f.host.list << source;
    f.run();
    // The tag reader takes the comments of a file's first stream only.
    const QString message = f.ui.boxTexts().value(0);
    QVERIFY2(message == "Done." ||
                 message == "Done.\n\nSaved without some of their tags:\n" + source,
             qPrintable(message));
    // The MP3 must hold the decoder's length within 0.1 s.
    QVERIFY(qAbs(AudioFixtures::mp3Duration(f.tree.path("out/x.mp3")) - decoded) < 0.1);
}

namespace {
// In place of the run's own encoder once the run has written it: the real
// encoder, then `spoil`, shell lines that change its result "$2".
void spoilEncoder(RunFixture& f, const QByteArray& spoil)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    QVERIFY(!lame.isEmpty());
    // Runs on each progress text; once a text starts with Processing it overwrites the run's
    // encoder file under temp/velloran with a script that calls the real lame on its two arguments
    // and then the spoil lines.
    f.onProgressText = [&f, lame, spoil] {
        if (!f.progressTexts.last().startsWith("Processing"))
            return;
        // The script exits with 1 if lame fails, so the spoil lines only touch a finished result.
        const QString spoiled = f.tree.file(QString("temp/velloran/") + WorkFile::Lame,
                                            "#!/bin/sh\n\"" + lame.toUtf8() +
                                                "\" --quiet \"$1\" \"$2\" || exit 1\n" + spoil);
        // Without the owner's execute bit the run could not start the script.
        QVERIFY(QFile::setPermissions(spoiled, QFile::permissions(spoiled) | QFile::ExeOwner));
    };
}
} // namespace

// An encoder that stopped a third of the way leaves a result that is kept and
// named; a tag after the source's last page does not hide its length.
void TestResultCheck::killedEncoderIsNamed()
{
    RunFixture f;
    // Cutting the MP3 to a third of its bytes leaves about 1 s of the 3 s source, hence the 0.5 to
    // 1.5 s window below.
    spoilEncoder(f, "truncate -s $(( $(stat -c %s \"$2\") / 3 )) \"$2\"\n");
    // The tag after the source's last page must not hide the 3.0 s length the message names.
    const QString source = f.tree.file("in/tagged.ogg", build("ID3v1 tag after", m_sources));
    f.host.list << source;
    f.run();
    const QString message = f.ui.boxTexts().value(0);
    const QRegularExpression expected(
        "^Done\\.\\n\\nSaved, but shorter than their source:\\n" +
        QRegularExpression::escape(source) +
        ": saved, but it holds (\\d+\\.\\d) s of the source's 3\\.0 s$");
    const QRegularExpressionMatch match = expected.match(message);
    QVERIFY2(match.hasMatch(), qPrintable(message));
    const double held = match.captured(1).toDouble();
    QVERIFY2(held > 0.5 && held < 1.5, qPrintable(message));
    // The length printed in the message must match the saved file's within 0.1 s.
    QVERIFY(qAbs(AudioFixtures::mp3Duration(f.tree.path("out/tagged.mp3")) - held) < 0.1);
}

void TestResultCheck::doubtfulResultsNeverReplaceAnEarlierFile_data()
{
    QTest::addColumn<QByteArray>("spoil"); // shell lines that spoil the encoder's result "$2"
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("earlier");
    // Keeps the first third of the result's bytes.
    const QByteArray cut = "truncate -s $(( $(stat -c %s \"$2\") / 3 )) \"$2\"\n";
    // Writes the result twice in a row into one file, doubling its length.
    const QByteArray doubled = "cat \"$2\" \"$2\" > \"$2.twice\" && mv \"$2.twice\" \"$2\"\n";
    const QString shorter = "Saved, but shorter than their source:";
    const QString longer = "Saved, but longer than their source:";
    QTest::newRow("short, an earlier file there") << cut << shorter << true;
    QTest::newRow("long, an earlier file there") << doubled << longer << true;
    QTest::newRow("short, nothing there") << cut << shorter << false;
    QTest::newRow("long, nothing there") << doubled << longer << false;
}

// A result shorter or clearly longer than its source is kept, but never over
// an earlier file: it goes beside it, and the message names both.
void TestResultCheck::doubtfulResultsNeverReplaceAnEarlierFile()
{
    QFETCH(QByteArray, spoil);
    QFETCH(QString, heading);
    QFETCH(bool, earlier);
    RunFixture f;
    spoilEncoder(f, spoil);
    const QString source = f.ogg("in/song.ogg", 3.0);
    if (earlier)
        f.tree.file("out/song.mp3", "a complete earlier song");
    f.host.list << source;
    f.run();
    const QString message = f.ui.boxTexts().value(0);
    // With an earlier song.mp3 present the doubtful result must be saved as song (2).mp3 instead.
    const QString saved = earlier ? "song (2).mp3" : "song.mp3";
    const QRegularExpression expected(
        "^Done\\.\\n\\n" + QRegularExpression::escape(heading) + "\\n" +
        QRegularExpression::escape(source) +
        (earlier ? ": saved as song \\(2\\)\\.mp3, but it holds (\\d+\\.\\d) s of the source's "
                   "3\\.0 s; "
                   "the earlier song\\.mp3 is kept$"
                 : ": saved, but it holds (\\d+\\.\\d) s of the source's 3\\.0 s$"));
    const QRegularExpressionMatch match = expected.match(message);
    QVERIFY2(match.hasMatch(), qPrintable(message));
    QVERIFY(qAbs(AudioFixtures::mp3Duration(f.tree.path("out/" + saved)) -
                 match.captured(1).toDouble()) < 0.1);
    if (earlier)
        QCOMPARE(f.tree.read("out/song.mp3"), QByteArray("a complete earlier song"));
    // Nothing else is written: one file, or the earlier one plus the new one.
    QCOMPARE(RunFixture::entries(f.tree.path("out")).size(), earlier ? 2 : 1);
}

// The decoder refuses it: the encoder's silent frame is no result.
void TestResultCheck::craftedSourceIsNotDone()
{
    RunFixture f;
    const QString source = f.tree.file("in/crafted.ogg", build("crafted", m_sources));
    f.host.list << source;
    f.run();
    // The one failed file is listed with its reason, and no MP3 is left in out.
    QCOMPARE(f.ui.boxTexts(), QStringList{"Done.\n\n1 of 1 files could not be converted:\n" +
                                          source + ": it could not be decoded or encoded"});
    QVERIFY(RunFixture::entries(f.tree.path("out")).isEmpty());
}

void TestResultCheck::shortResultsAreListedAndCapped()
{
    RunReport report;
    // Eleven doubtful results, each 0.04 s under a whole number: for k = 1 the 0.96 s shows as 1.0
    // and the 60.04 s source as 60.0.
    for (int k = 1; k <= 11; ++k)
        report.addDoubtful(QString("/in/%1.ogg").arg(k), k - 0.04, 60.04);
    const QString message = report.closingMessage(11);
    const QStringList lines = message.split('\n');
    QCOMPARE(lines.mid(0, 4), (QStringList{"Done.", "", "Saved, but shorter than their source:",
                                           "/in/1.ogg: saved, but it holds 1.0 s of the "
                                           "source's 60.0 s"}));
    // Three lead lines, ten listed results and one line for the rest: the eleventh is counted, not
    // listed.
    QCOMPARE(lines.size(), 3 + 10 + 1);
    QCOMPARE(lines.last(), QString("and 1 more"));

    // Tenths that would read alike show hundredths.
    RunReport near;
    // 59.98 and 60.04 would both read 60.0 in tenths, so the message must give hundredths.
    near.addDoubtful("/in/near.ogg", 59.98, 60.04);
    QVERIFY(near.closingMessage(1).endsWith("it holds 59.98 s of the source's 60.04 s"));
}

QTEST_GUILESS_MAIN(TestResultCheck)
#include "tst_result_check.moc"
