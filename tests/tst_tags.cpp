#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <QProcess>
#include <QtEndian>
#include <QtTest>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

using namespace velloran;

namespace {
// A FLAC picture block, as METADATA_BLOCK_PICTURE carries it in base64.
QByteArray pictureBlock(const QByteArray& png, const QByteArray& description)
{
    QByteArray block;
    const auto be32 = [&block](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        block.append(bytes, 4);
    };
    const QByteArray mime("image/png");
    be32(3);
    be32(mime.size());
    block += mime;
    be32(description.size());
    block += description;
    be32(2);
    be32(2);
    be32(32);
    be32(0);
    be32(png.size());
    block += png;
    return block.toBase64();
}

// A one-pixel PNG.
QByteArray tinyPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                               "1f15c4890000000a49444154789c63000100000500010d0a2db4000000"
                               "0049454e44ae426082");
}

// The frames of an MP3's ID3v2 tag, by ID: their texts, as one string each.
QMultiMap<QByteArray, QString> framesOf(const QString& mp3)
{
    QMultiMap<QByteArray, QString> frames;
    TagLib::MPEG::File file(QFile::encodeName(mp3).constData(), false);
    if (!file.hasID3v2Tag())
        return frames;
    for (const TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList()) {
        const QByteArray id(frame->frameID().data(), int(frame->frameID().size()));
        QString text = QString::fromUtf8(frame->toString().toCString(true));
        if (id == "APIC") {
            const auto* picture = static_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            text = QString::fromLatin1(
                QByteArray(picture->picture().data(), int(picture->picture().size())).toBase64());
        }
        frames.insert(id, text);
    }
    return frames;
}
} // namespace

// The source's tags and pictures go with the music into the MP3.
class TestTags final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f = std::make_unique<RunFixture>(); }
    void carried_data();
    void carried();

private:
    std::unique_ptr<RunFixture> f;
};

void TestTags::carried_data()
{
    QTest::addColumn<QStringList>("comments"); // FIELD=value, as vorbiscomment takes them
    QTest::addColumn<QStringList>("expected"); // FRAME=text that must be in the MP3
    QTest::addColumn<bool>("partly");          // reported as saved without some tags
    QTest::newRow("plain ASCII") << QStringList{"TITLE=Dawn",    "ARTIST=Ana",    "ALBUM=Field",
                                                "TRACKNUMBER=3", "TRACKTOTAL=12", "DATE=2021",
                                                "GENRE=Ambient"}
                                 << QStringList{"TIT2=Dawn", "TPE1=Ana", "TALB=Field",  "TRCK=3/12",
                                                "TDRC=2021", "raw=TYER", "TCON=Ambient"}
                                 << false;
    QTest::newRow("totals under their other names")
        << QStringList{"TRACKNUMBER=4", "TOTALTRACKS=9", "DISCNUMBER=1", "TOTALDISCS=2"}
        << QStringList{"TRCK=4/9", "TPOS=1/2"} << false;
    QTest::newRow("Cyrillic, Japanese and an emoji")
        << QStringList{"TITLE=Путь домой", "ARTIST=坂本", "ALBUM=Songs 🎵"}
        << QStringList{"TIT2=Путь домой", "TPE1=坂本", "TALB=Songs 🎵", "utf16=TIT2"} << false;
    QTest::newRow("three artists") << QStringList{"ARTIST=One", "ARTIST=Two", "ARTIST=Three"}
                                   << QStringList{"TPE1=One / Two / Three"} << false;
    QTest::newRow("custom and ReplayGain fields")
        << QStringList{"MOOD=calm", "REPLAYGAIN_TRACK_GAIN=-6.50 dB", "COMMENT=live take"}
        << QStringList{"TXXX=[MOOD] calm", "TXXX=[REPLAYGAIN_TRACK_GAIN] -6.50 dB",
                       "COMM=live take"}
        << false;
    QTest::newRow("a cover picture")
        << QStringList{"TITLE=Cover", "METADATA_BLOCK_PICTURE=" +
                                          QString::fromLatin1(pictureBlock(tinyPng(), "front"))}
        << QStringList{"TIT2=Cover", "APIC=" + QString::fromLatin1(tinyPng().toBase64())} << false;
    QTest::newRow("no tags at all") << QStringList{} << QStringList{} << false;
    QTest::newRow("a damaged picture")
        << QStringList{"TITLE=Still here", "METADATA_BLOCK_PICTURE=bm90IGEgcGljdHVyZQ=="}
        << QStringList{"TIT2=Still here"} << true;
}

void TestTags::carried()
{
    QFETCH(QStringList, comments);
    QFETCH(QStringList, expected);
    QFETCH(bool, partly);
    const QString source = f->ogg("in/a.ogg", 0.5);
    if (!comments.isEmpty()) {
        QStringList arguments{"-w"};
        for (const QString& comment : comments)
            arguments << "-t" << comment;
        arguments << source;
        QProcess tagger;
        tagger.start("vorbiscomment", arguments);
        QVERIFY(tagger.waitForFinished() && tagger.exitCode() == 0);
    }
    f->host.list << source;
    f->run();
    const QString message = f->ui.boxTexts().value(0);
    QCOMPARE(message, partly ? "Done.\n\nSaved without some of their tags:\n" + source
                             : QStringLiteral("Done."));

    const QString mp3 = f->tree.path("out/a.mp3");
    QVERIFY(qAbs(AudioFixtures::mp3Duration(mp3) - 0.5) < 0.15);
    QFile file(mp3);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (comments.isEmpty()) {
        // A source without tags gets none.
        QVERIFY(!bytes.startsWith("ID3"));
        QVERIFY(bytes.right(128).left(3) != "TAG");
        return;
    }
    // ID3v2.3 in front, ID3v1.1 at the end.
    QCOMPARE(bytes.left(4), QByteArray("ID3\x03", 4));
    QCOMPARE(bytes.right(128).left(3), QByteArray("TAG"));
    const QMultiMap<QByteArray, QString> frames = framesOf(mp3);
    for (const QString& frame : expected) {
        const QByteArray id = frame.section(u'=', 0, 0).toLatin1();
        if (id == "utf16") {
            // The frame's text encoding byte, after its ID, size and flags: 1 is UTF-16.
            const qsizetype at = bytes.indexOf(frame.section(u'=', 1).toLatin1());
            QVERIFY(at > 0 && bytes.at(at + 10) == 1);
            continue;
        }
        if (id == "raw") {
            QVERIFY2(bytes.contains(frame.section(u'=', 1).toLatin1()), qPrintable(frame));
            continue;
        }
        QVERIFY2(frames.values(id).contains(frame.section(u'=', 1)),
                 qPrintable(frame + " in " + QStringList(frames.values(id)).join(" | ")));
    }
}

QTEST_GUILESS_MAIN(TestTags)
#include "tst_tags.moc"
