/*
 * Checks that tags read from an Ogg Vorbis file by readOggVorbisTags and written by writeMp3Tags
 * reach the MP3 as the expected ID3v2.3 frames and ID3v1 fields. It also checks that whatever
 * cannot make the trip is named in the lost list. initTestCase makes one short Ogg and one MP3,
 * encoded by lame from a WAV, a single time. carry then copies both for each row, replaces the
 * Ogg's comments and runs the read-then-write path. The frames are read back by mutagen in a
 * Python child process, so the checks do not rest on the code under test. listedAfterRun goes
 * through a whole run to check the closing message, and writeFailureHasReason checks the error for
 * a folder that does not exist.
 */
#include "logic/engine/Tags.h"
#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include <cerrno>
#include <QProcess>
#include <QtTest>

using namespace velloran;

namespace {
// Set at build time, and passed as the module folder to both the reader and the writer.
const QString kModules = QStringLiteral(VELLORAN_BIN_DIR);

using AudioFixtures::pictureBlock;

// A one-pixel PNG.
QByteArray tinyPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                               "1f15c4890000000a49444154789c63000100000500010d0a2db4000000"
                               "0049454e44ae426082");
}

QString pngBase64()
{
    // mutagen's dump prints picture data in this same base64 form, so expected APIC lines can be
    // built from it.
    return QString::fromLatin1(tinyPng().toBase64());
}

// Base64 in lines of 76 characters, as some taggers write it.
QByteArray inLines(const QByteArray& base64)
{
    QByteArray lines;
    // For example, a 100-character text becomes a 76-character line and a 24-character line, each
    // ending in CRLF. The reader must skip these breaks to decode the picture.
    for (qsizetype at = 0; at < base64.size(); at += 76)
        lines += base64.mid(at, 76) + "\r\n";
    return lines;
}

// The ID3v2 frames as another program reads them: mutagen, the frames as the
// tag holds them (not made ID3v2.4, nothing of ID3v1 mixed in). One "KEY=text"
// line a frame, KEY as mutagen names it (TXXX:name, COMM:description:language,
// APIC:description, WOAR:url, POPM:e-mail), the texts of one frame joined by
// " | "; a "KEY.encoding=N" line each text frame; a picture as "MIME type
// base64", involved people as "role:name", a rating as its number of 255.
const char* const kMutagenDump = R"(
import base64, sys
from mutagen.id3 import ID3
lines = []
for frame in ID3(sys.argv[1], translate=False, load_v1=False).values():
    key = frame.HashKey
    if frame.FrameID == 'APIC':
        value = '%s %d %s' % (frame.mime, frame.type, base64.b64encode(frame.data).decode())
    elif frame.FrameID == 'UFID':
        value = frame.data.decode('utf-8')
    elif frame.FrameID == 'POPM':
        value = str(frame.rating)
    elif hasattr(frame, 'people'):
        value = ' | '.join(role + ':' + name for role, name in frame.people)
    elif hasattr(frame, 'text'):
        texts = frame.text if isinstance(frame.text, list) else [frame.text]
        value = ' | '.join(str(text) for text in texts)
    else:
        value = str(frame)
    lines.append(key + '=' + value)
    if hasattr(frame, 'encoding'):
        lines.append('%s.encoding=%d' % (key, frame.encoding))
sys.stdout.buffer.write('\n'.join(lines).encode('utf-8'))
)";

QStringList mutagenFrames(const QString& mp3)
{
    QProcess python;
    // The script is run with -c, and the MP3 path becomes its sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kMutagenDump), mp3});
    // waitForFinished waits up to its default 30 seconds. A timeout or a non-zero exit counts as
    // failure.
    if (!python.waitForFinished() || python.exitCode() != 0) {
        qWarning("mutagen failed: %s", python.readAllStandardError().constData());
        // This one line matches no expected frame, so the test fails and the line shows up in the
        // failure message.
        return {QStringLiteral("mutagen failed")};
    }
    // SkipEmptyParts drops blank lines, so an MP3 with no frames gives an empty list.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The ID3v1 tag at the end of the file: its title, artist and album fields.
QList<QByteArray> id3v1Fields(const QString& mp3)
{
    QFile file(mp3);
    // ID3v1 is the last 128 bytes of the file. A file shorter than that fails the seek and gives
    // an empty list, as does a missing "TAG" marker.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 128))
        return {};
    const QByteArray tag = file.read(128);
    if (!tag.startsWith("TAG"))
        return {};
    QList<QByteArray> fields;
    // Title, artist and album start at offsets 3, 33 and 63. Each field is 30 bytes.
    for (const int at : {3, 33, 63}) {
        const QByteArray field = tag.mid(at, 30);
        // Cut at the first NUL, or the whole 30 bytes when the field is full.
        fields << field.left(field.indexOf('\0') < 0 ? 30 : field.indexOf('\0'));
    }
    return fields;
}
} // namespace

// The source's tags and pictures go with the music into the MP3, under the
// names taggers and players look for; a file that loses any of them is named.
class TestTags final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mapped_data();
    void mapped();
    void id3v1_data();
    void id3v1();
    void listedAfterRun_data();
    void listedAfterRun();
    void writeFailureHasReason();

private:
    // The tags of `fields` read from an Ogg file and written into a fresh MP3;
    // `lost` names what of them does not reach the MP3 whole.
    QString carry(const QList<QByteArray>& fields, QStringList& lost);

    // Holds every scratch file. It is removed when the test object is destroyed.
    QTemporaryDir m_scratch;
    QString m_ogg;
    QString m_mp3;
};

void TestTags::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_ogg = m_scratch.filePath(QStringLiteral("plain.ogg"));
    m_mp3 = m_scratch.filePath(QStringLiteral("plain.mp3"));
    const QString wav = m_scratch.filePath(QStringLiteral("plain.wav"));
    // Both sources are 0.3 seconds long. The WAV exists only for lame to encode the plain MP3.
    QVERIFY(AudioFixtures::writeOgg(m_ogg, 0.3));
    QVERIFY(AudioFixtures::writeWav(wav, 0.3));
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, m_mp3});
    QVERIFY(lame.waitForFinished() && lame.exitCode() == 0);
}

QString TestTags::carry(const QList<QByteArray>& fields, QStringList& lost)
{
    const QString ogg = m_scratch.filePath(QStringLiteral("tagged.ogg"));
    const QString mp3 = m_scratch.filePath(QStringLiteral("tagged.mp3"));
    // QFile::copy will not overwrite an existing file, so the previous row's copies are removed
    // first.
    QFile::remove(ogg);
    QFile::remove(mp3);
    if (!QFile::copy(m_ogg, ogg) || !QFile::copy(m_mp3, mp3) ||
        !AudioFixtures::replaceComments(ogg, fields))
        return {};
    const SourceTags tags = readOggVorbisTags(ogg, kModules);
    lost = tags.lost;
    // The incomplete flag must agree with whether anything was lost. A mismatch also returns an
    // empty path.
    if (tags.incomplete != !lost.isEmpty())
        return {};
    const Expected<void> written = writeMp3Tags(tags, mp3, kModules);
    // Expected<void> converts to true on success. Only then is the tagged MP3's path returned.
    return written ? mp3 : QString();
}

void TestTags::mapped_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<QStringList>("expected"); // lines mutagen must read
    QTest::addColumn<QStringList>("absent");   // frames it must not find
    QTest::addColumn<QStringList>("lost");     // as the closing message names them

    // absent and lost default to empty, so most rows name only the fields and the expected lines.
    const auto row = [](const char* name, const QList<QByteArray>& fields,
                        const QStringList& expected, const QStringList& absent = {},
                        const QStringList& lost = {}) {
        QTest::newRow(name) << fields << expected << absent << lost;
    };
    // The standard frames.
    row("title", {"TITLE=Dawn"}, {"TIT2=Dawn", "TIT2.encoding=0"});
    row("artist", {"ARTIST=Ana"}, {"TPE1=Ana"});
    row("album", {"ALBUM=Field"}, {"TALB=Field"});
    // The absent TPE1 shows that the album artist is not also written as the artist.
    row("album artist", {"ALBUMARTIST=Various"}, {"TPE2=Various"}, {"TPE1"});
    row("album artist, older name", {"ALBUM ARTIST=Various"}, {"TPE2=Various"},
        {"TXXX:ALBUM ARTIST"});
    row("composer", {"COMPOSER=Satie"}, {"TCOM=Satie"}, {"TEXT"});
    row("lyricist", {"LYRICIST=Prévert"}, {"TEXT=Prévert"});
    row("conductor", {"CONDUCTOR=Solti"}, {"TPE3=Solti"});
    row("genre", {"GENRE=Ambient"}, {"TCON=Ambient"});
    row("artist sort", {"ARTISTSORT=Beatles, The"}, {"TSOP=Beatles, The"});
    row("album sort", {"ALBUMSORT=White"}, {"TSOA=White"});
    row("title sort", {"TITLESORT=Day"}, {"TSOT=Day"});
    row("album artist sort", {"ALBUMARTISTSORT=Various"}, {"TSO2=Various"});
    row("compilation", {"COMPILATION=1"}, {"TCMP=1"});
    row("media", {"MEDIA=CD"}, {"TMED=CD"});
    row("language", {"LANGUAGE=fra"}, {"TLAN=fra"});
    row("encoded by", {"ENCODEDBY=Someone"}, {"TENC=Someone"});
    row("encoded_by", {"ENCODED_BY=Someone"}, {"TENC=Someone"}, {"TXXX:ENCODED_BY"});
    row("encoded-by", {"ENCODED-BY=Someone"}, {"TENC=Someone"}, {"TXXX:ENCODED-BY"});
    row("subtitle", {"SUBTITLE=Live"}, {"TIT3=Live"});
    row("copyright", {"COPYRIGHT=2021 Ana"}, {"TCOP=2021 Ana"});
    row("isrc", {"ISRC=USRC17607839"}, {"TSRC=USRC17607839"});
    row("bpm", {"BPM=120"}, {"TBPM=120"});
    row("label", {"LABEL=Warp"}, {"TPUB=Warp"});
    row("organization", {"ORGANIZATION=Warp"}, {"TPUB=Warp"}, {"TXXX:ORGANIZATION"});
    // LABEL=Warp repeats ORGANIZATION's value, so it is kept once. The frame holds Warp then
    // Bleep, joined by " / ".
    row("organization and label", {"ORGANIZATION=Warp", "LABEL=Bleep", "LABEL=Warp"},
        {"TPUB=Warp / Bleep"});
    // Where Picard maps otherwise than TagLib's property map.
    row("key", {"KEY=Am"}, {"TKEY=Am"}, {"TXXX:KEY"});
    row("encoder settings", {"ENCODERSETTINGS=-V 2"}, {"TSSE=-V 2"}, {"TXXX:ENCODERSETTINGS"});
    // A value that is a URL goes to WOAR with the URL as its key. The next row shows that a value
    // which is not a URL stays a user text.
    row("website", {"WEBSITE=https://ana.example/"},
        {"WOAR:https://ana.example/=https://ana.example/"}, {"TXXX:WEBSITE"});
    row("website that is no URL", {"WEBSITE=Ana's page"}, {"TXXX:WEBSITE=Ana's page"}, {"WOAR"});
    row("license", {"LICENSE=https://creativecommons.org/licenses/by/4.0/"},
        {"WCOP=https://creativecommons.org/licenses/by/4.0/"}, {"TXXX:LICENSE"});
    row("license in words", {"LICENSE=All rights reserved"}, {"TXXX:LICENSE=All rights reserved"},
        {"WCOP"});
    row("grouping", {"GROUPING=Late sets"}, {"TIT1=Late sets"}, {"GRP1"});
    row("work", {"WORK=Gymnopédie No. 1"}, {"TXXX:WORK=Gymnopédie No. 1"}, {"TIT1"});
    // Keys are compared case-sensitively, so TXXX:MOOD is a different key from the expected
    // TXXX:mood.
    row("mood", {"MOOD=calm"}, {"TXXX:mood=calm"}, {"TXXX:MOOD", "TMOO"});
    row("writer", {"WRITER=Ana"}, {"TXXX:Writer=Ana"}, {"TXXX:WRITER"});
    row("disc subtitle", {"DISCSUBTITLE=Bonus"}, {"TSST=Bonus"}, {"TXXX:DISCSUBTITLE"});
    // The movement number and total are joined as "2/4" in MVIN, and neither is left behind as a
    // user text.
    row("movement", {"MOVEMENTNAME=Allegro", "MOVEMENT=2", "MOVEMENTTOTAL=4"},
        {"MVNM=Allegro", "MVIN=2/4"}, {"TXXX:MOVEMENT", "TXXX:MOVEMENTTOTAL"});
    row("performer, instrument in the name", {"PERFORMER:PIANO=Joe Barr"}, {"IPLS=piano:Joe Barr"},
        {"TXXX:PERFORMER:PIANO"});
    // A trailing "(Piano)" becomes the role. A bare performer gets the role "performer".
    row("performer, instrument in the value", {"PERFORMER=Joe Barr (Piano)", "PERFORMER=Ana"},
        {"IPLS=Piano:Joe Barr | performer:Ana"}, {"TXXX:PERFORMER"});
    // The IPLS line fixes an order: arranger, engineer, both producers, then DJ-mix and mix, not
    // the source's order.
    row("involved people",
        {"ARRANGER=A", "ENGINEER=E", "PRODUCER=P", "DJMIXER=D", "MIXER=M", "PRODUCER=Q"},
        {"IPLS=arranger:A | engineer:E | producer:P | producer:Q | DJ-mix:D | mix:M"});
    // A rating of 0.8 becomes 0.8 * 255 = 204, stored under the default owner when no address is
    // named.
    row("rating", {"RATING=0.8"}, {"POPM:users@musicbrainz.org=204"}, {"TXXX:RATING"});
    // 1 becomes 255. A second rating for the same address has no room, so it is named as lost.
    row("rating of an address", {"RATING:ANA@EXAMPLE.ORG=1", "RATING:ANA@EXAMPLE.ORG=0.2"},
        {"POPM:ana@example.org=255"}, {}, {"RATING:ANA@EXAMPLE.ORG=0.2 (a second rating)"});
    // 4 lies outside 0..1, so it stays text and no POPM frame is written.
    row("rating out of 5", {"RATING=4"}, {"TXXX:RATING=4"}, {"POPM"});
    // Numbers, dates.
    row("track without total", {"TRACKNUMBER=7"}, {"TRCK=7"});
    row("track and total", {"TRACKNUMBER=3", "TRACKTOTAL=12"}, {"TRCK=3/12"}, {"TXXX:TRACKTOTAL"});
    row("track with its total, and the total", {"TRACKNUMBER=3/12", "TRACKTOTAL=12"}, {"TRCK=3/12"},
        {"TXXX:TRACKTOTAL"});
    // A total that clashes with the one inside TRACKNUMBER is lost. A matching total, as in the
    // row above, is not named.
    row("track with its total, and another", {"TRACKNUMBER=3/12", "TRACKTOTAL=13"}, {"TRCK=3/12"},
        {}, {"TRACKTOTAL=13 (a second track total)"});
    row("total under its other name", {"TOTALTRACKS=9", "TRACKNUMBER=4"}, {"TRCK=4/9"});
    // With no track number there is no TRCK to join the total to, so it is kept as a user text.
    row("total alone", {"TRACKTOTAL=9"}, {"TXXX:TRACKTOTAL=9"}, {"TRCK"});
    row("disc and total", {"DISCNUMBER=1", "DISCTOTAL=2"}, {"TPOS=1/2"});
    row("disc total, other name", {"DISCNUMBER=1", "TOTALDISCS=2"}, {"TPOS=1/2"});
    row("year", {"DATE=2021"}, {"TYER=2021"}, {"TXXX:DATE", "TDAT"});
    // TDAT holds day then month, and TIME holds hours then minutes, both taken from the one DATE
    // value.
    row("full date", {"DATE=2021-05-03T20:15"}, {"TYER=2021", "TDAT=0305", "TIME=2015"},
        {"TXXX:DATE"});
    // ID3v2.3 keeps only the year, so a partial date loses its month and is named.
    row("year and month", {"DATE=2021-05"}, {"TYER=2021"}, {"TXXX:DATE"},
        {"DATE=2021-05 (ID3v2.3 keeps only 2021)"});
    row("date as words", {"DATE=May 2021"}, {"TXXX:DATE=May 2021"}, {"TYER"});
    row("original year", {"ORIGINALDATE=2001"}, {"TORY=2001"}, {"TXXX:ORIGINALDATE"});
    row("original date", {"ORIGINALDATE=2001-04-05"}, {"TORY=2001"}, {"TXXX:ORIGINALDATE"},
        {"ORIGINALDATE=2001-04-05 (ID3v2.3 keeps only 2001)"});
    // A long value is cut with "…" in the message, while the note after it stays whole.
    row("long value, shortened where named",
        {"ORIGINALDATE=2001-04-05, as the sleeve of the first pressing says"}, {"TORY=2001"}, {},
        {"ORIGINALDATE=2001-04-05, as the sleeve of the first… (ID3v2.3 keeps only 2001)"});
    // Comments, lyrics.
    row("comment", {"COMMENT=live take"}, {"COMM::eng=live take"});
    row("description alone", {"DESCRIPTION=notes"}, {"COMM::eng=notes"});
    // With both present, COMMENT takes the comment without a description, and DESCRIPTION gets a
    // comment frame of its own.
    row("description and comment", {"DESCRIPTION=notes", "COMMENT=live take"},
        {"COMM::eng=live take", "COMM:DESCRIPTION:eng=notes"});
    row("lyrics", {"LYRICS=la la"}, {"USLT::eng=la la"}, {"USLT:LYRICS:eng"});
    row("unsynced lyrics", {"UNSYNCEDLYRICS=la la"}, {"USLT::eng=la la"}, {"TXXX:UNSYNCEDLYRICS"});
    // User texts under the names Picard gives them.
    row("acoustid", {"ACOUSTID_ID=0d3c"}, {"TXXX:Acoustid Id=0d3c"});
    row("release type", {"RELEASETYPE=album"}, {"TXXX:MusicBrainz Album Type=album"});
    row("release status", {"RELEASESTATUS=official"}, {"TXXX:MusicBrainz Album Status=official"});
    row("release country", {"RELEASECOUNTRY=GB"}, {"TXXX:MusicBrainz Album Release Country=GB"});
    row("musicbrainz album", {"MUSICBRAINZ_ALBUMID=a1"}, {"TXXX:MusicBrainz Album Id=a1"});
    row("musicbrainz artist", {"MUSICBRAINZ_ARTISTID=b2"}, {"TXXX:MusicBrainz Artist Id=b2"});
    row("musicbrainz release group", {"MUSICBRAINZ_RELEASEGROUPID=c3"},
        {"TXXX:MusicBrainz Release Group Id=c3"});
    row("musicbrainz disc", {"MUSICBRAINZ_DISCID=d4"}, {"TXXX:MusicBrainz Disc Id=d4"});
    row("musicbrainz composer", {"MUSICBRAINZ_COMPOSERID=g7"}, {"TXXX:MusicBrainz Composer Id=g7"});
    row("musicbrainz track", {"MUSICBRAINZ_TRACKID=e5"}, {"UFID:http://musicbrainz.org=e5"});
    row("musicmagic fingerprint", {"FINGERPRINT=MusicMagic Fingerprint0xA1"},
        {"TXXX:MusicMagic Fingerprint=0xA1"}, {"TXXX:FINGERPRINT"});
    row("replaygain", {"REPLAYGAIN_TRACK_GAIN=-6.50 dB", "REPLAYGAIN_ALBUM_PEAK=0.98"},
        {"TXXX:REPLAYGAIN_TRACK_GAIN=-6.50 dB", "TXXX:REPLAYGAIN_ALBUM_PEAK=0.98"});
    row("custom, two values", {"SETTING=studio", "SETTING=live"}, {"TXXX:SETTING=studio / live"});
    // An é in the value makes the frame UTF-16 (encoding 1), unlike the encoding 0 of the plain
    // "Dawn".
    row("custom, encoded for its value", {"SETTING=Café"},
        {"TXXX:SETTING=Café", "TXXX:SETTING.encoding=1"});
    // Text.
    row("three artists", {"ARTIST=One", "ARTIST=Two", "ARTIST=Three"}, {"TPE1=One / Two / Three"});
    row("an empty value among others", {"ARTIST=First Artist", "ARTIST=", "TITLE=Dawn"},
        {"TPE1=First Artist", "TIT2=Dawn"});
    row("only an empty value", {"TITLE=Dawn", "ARTIST="}, {"TIT2=Dawn"}, {"TPE1"});
    row("Cyrillic, Japanese and an emoji", {"TITLE=Путь домой", "ARTIST=坂本", "ALBUM=Songs 🎵"},
        {"TIT2=Путь домой", "TIT2.encoding=1", "TPE1=坂本", "TALB=Songs 🎵"});
    row("lower-case names", {"title=Dawn", "Artist=Ana"}, {"TIT2=Dawn", "TPE1=Ana"});
    // These bytes are not UTF-8, and the expected frames show them read as single-byte text
    // without being named as lost.
    row("Latin-1, not UTF-8", {"TITLE=Caf\xe9 del Mar", "ARTIST=Beyonc\xe9"},
        {"TIT2=Café del Mar", "TPE1=Beyoncé"});
    row("Windows-1252 quotes", {"TITLE=\x93Hi\x94 \x96 there"}, {"TIT2=“Hi” – there"});
    // The bytes cut off at the end are kept as U+FFFD, and the value is named as damaged.
    row("UTF-8 cut inside its last character", {"TITLE=東京の\xe5\xa4"}, {"TIT2=東京の�"}, {},
        {"TITLE=東京の� (damaged UTF-8, kept with � for the damaged bytes)"});
    row("UTF-8 cut inside its only character", {"TITLE=Rendez-vous \xe2\x80"},
        {"TIT2=Rendez-vous �"}, {},
        {"TITLE=Rendez-vous � (damaged UTF-8, kept with � for the damaged bytes)"});
    row("UTF-8 with a damaged byte", {"ARTIST=Bj\xc3\xb6rk \xff Sigur R\xc3\xb3s"},
        {"TPE1=Björk � Sigur Rós"}, {},
        {"ARTIST=Björk � Sigur Rós (damaged UTF-8, kept with � for the damaged bytes)"});
    // The explicit length 19 keeps the NUL. The two parts become two values, joined by " / " in
    // the frame.
    row("a NUL byte", {QByteArray("TITLE=Side A\0Side B", 19)}, {"TIT2=Side A / Side B"}, {},
        {QStringLiteral("TITLE=Side A") + QChar(0) +
         "Side B (no ID3 text holds a NUL: its parts are saved as values of their own)"});
    // A comment without "=" is dropped and named in quotes; the other fields still go through.
    row("a field without a name", {"TITLE=Dawn", "no equals sign"}, {"TIT2=Dawn"}, {},
        {"\"no equals sign\" (a comment without a field name)"});
    // Values ID3 has no room for.
    row("second track number", {"TRACKNUMBER=3", "TRACKNUMBER=4"}, {"TRCK=3"}, {},
        {"TRACKNUMBER=4 (a second track number)"});
    // A duplicate with the same value is merged without being named, unlike a different second
    // number.
    row("same track number twice", {"TRACKNUMBER=3", "TRACKNUMBER=3"}, {"TRCK=3"});
    row("second track total", {"TRACKNUMBER=3", "TRACKTOTAL=12", "TOTALTRACKS=13"}, {"TRCK=3/12"},
        {}, {"TOTALTRACKS=13 (a second track total)"});
    row("same musicbrainz track twice", {"MUSICBRAINZ_TRACKID=e5", "MUSICBRAINZ_TRACKID=e5"},
        {"UFID:http://musicbrainz.org=e5"});
    row("second musicbrainz track", {"MUSICBRAINZ_TRACKID=e5", "MUSICBRAINZ_TRACKID=f6"},
        {"UFID:http://musicbrainz.org=e5"}, {},
        {"MUSICBRAINZ_TRACKID=f6 (a second MusicBrainz track ID)"});
    // Pictures.
    const QByteArray png = tinyPng();
    // mutagen's line gives the MIME type, the picture type and the base64 data: 3 here, and 4 in
    // the back-cover row.
    row("picture", {"TITLE=Cover", "METADATA_BLOCK_PICTURE=" + pictureBlock(png, "front")},
        {"APIC:front=image/png 3 " + pngBase64()});
    row("back cover", {"METADATA_BLOCK_PICTURE=" + pictureBlock(png, "", 4)},
        {"APIC:=image/png 4 " + pngBase64()});
    row("picture in lines of 76", {"METADATA_BLOCK_PICTURE=" + inLines(pictureBlock(png, ""))},
        {"APIC:=image/png 3 " + pngBase64()});
    // 25 lies beyond the ID3 picture types, so it is saved as 0 and named.
    row("picture type out of range", {"METADATA_BLOCK_PICTURE=" + pictureBlock(png, "", 25)},
        {"APIC:=image/png 0 " + pngBase64()}, {},
        {"a cover (its picture type 25 is not one ID3 knows: saved as 0, \"Other\")"});
    row("picture with a UTF-16 description",
        {"METADATA_BLOCK_PICTURE=" + pictureBlock(png, "Vorderseite – groß")},
        {"APIC:Vorderseite – groß=image/png 3 " + pngBase64()});
    row("old-style cover", {"COVERART=" + png.toBase64(), "COVERARTMIME=image/png"},
        {"APIC:=image/png 3 " + pngBase64()}, {"TXXX:COVERARTMIME", "TXXX:COVERART"});
    row("old-style cover, type from its bytes", {"COVERART=" + png.toBase64()},
        {"APIC:=image/png 3 " + pngBase64()});
    // This is valid base64 but not a picture block, so it counts as damaged picture data and no
    // APIC is written.
    row("picture that is not one",
        {"TITLE=Still here", "METADATA_BLOCK_PICTURE=bm90IGEgcGljdHVyZQ=="}, {"TIT2=Still here"},
        {"APIC:"}, {"a cover (its picture data is damaged)"});
    // The field name in lower case is still recognised. chopped(9) drops the block's last 9 bytes,
    // and the cut cover is named by its description.
    row("picture cut short",
        {"TITLE=Dawn",
         "metadata_block_picture=" +
             QByteArray::fromBase64(pictureBlock(png, "back.png", 4)).chopped(9).toBase64()},
        {"TIT2=Dawn"}, {"APIC:back.png"}, {"the cover \"back.png\" (its picture data is damaged)"});
    // Text that is not base64 gets its own message, which names the field it came from.
    row("picture not in base64", {"TITLE=Dawn", "METADATA_BLOCK_PICTURE=*not base64*"},
        {"TIT2=Dawn"}, {"APIC:"},
        {"a cover in METADATA_BLOCK_PICTURE (its base64 text is damaged)"});
    // The damaged block does not stop the old-style cover from being written.
    row("damaged picture beside an old-style cover",
        {"COVERART=" + png.toBase64(), "METADATA_BLOCK_PICTURE=bm90IGEgcGljdHVyZQ=="},
        {"APIC:=image/png 3 " + pngBase64()}, {}, {"a cover (its picture data is damaged)"});
    // The picture field's name inside another field's value is just text.
    row("a comment naming the picture field", {"COMMENT=no METADATA_BLOCK_PICTURE= here"},
        {"COMM::eng=no METADATA_BLOCK_PICTURE= here"});
}

void TestTags::mapped()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, lost);
    QStringList named;
    const QString mp3 = carry(fields, named);
    QVERIFY(!mp3.isEmpty());
    // The names must match in both content and order.
    QCOMPARE(named, lost);
    const QStringList frames = mutagenFrames(mp3);
    for (const QString& line : expected)
        QVERIFY2(frames.contains(line), qPrintable(line + "\nin\n" + frames.join(u'\n')));
    // A frame's key: "TXXX:name" of "TXXX:name=text" and "TXXX:name.encoding=1".
    for (const QString& line : frames) {
        // A key is the text before the first "=", with any ".encoding" suffix removed.
        const QString key = line.section(u'=', 0, 0).remove(QRegularExpression("\\.encoding$"));
        for (const QString& frame : absent)
            QVERIFY2(key != frame && !key.startsWith(frame + u':'), qPrintable(line));
    }
    // ID3v2.3 in front of the audio, which is untouched.
    QFile file(mp3);
    QFile audio(m_mp3);
    QVERIFY(file.open(QIODevice::ReadOnly) && audio.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must start with an ID3 header of major version 3.
    QVERIFY(bytes.startsWith(QByteArray("ID3\x03", 4)));
    // The plain MP3's bytes must appear whole inside the tagged one.
    QVERIFY(bytes.contains(audio.readAll()));
    // Writing the tags must keep the copied file's permissions.
    QCOMPARE(file.permissions(), audio.permissions());
}

void TestTags::id3v1_data()
{
    QTest::addColumn<QByteArray>("title");    // as the source has it, UTF-8
    QTest::addColumn<QByteArray>("expected"); // the ID3v1 title
    const auto row = [](const char* name, const char* title, const char* expected) {
        // The expected text is turned into ISO-8859-1 bytes, as ID3v1 stores them.
        QTest::newRow(name) << QByteArray(title) << QString::fromUtf8(expected).toLatin1();
    };
    row("typographic marks", "Don’t Stop…", "Don't Stop...");
    row("quotes and dashes", "„Côte“ – Nord — Sud", "\"Côte\" - Nord - Sud");
    row("Cyrillic", "Кино", "Kino");
    row("Japanese", "東京の夜", "Dong Jing no Ye");
    row("Han beside Latin", "Tokyo東京", "Tokyo Dong Jing");
    row("other scripts, an emoji", "Путь 坂本 🎵", "Put' Ban Ben ?");
    row("damaged UTF-8", "東京の\xe5\xa4", "Dong Jing no");
    // The cut falls after 30 characters, not 30 UTF-8 bytes, so the é characters count once each.
    row("cut at 30 characters", "Élégie pour une longue soirée d’été",
        "Élégie pour une longue soirée ");
    row("transliterated, cut at 30", "東京の夜、東京の夜", "Dong Jing no Ye, Dong Jing no ");
    // The e and its combining accent become the single character é.
    row("decomposed accents", "Cafe\xcc\x81", "Café");
}

void TestTags::id3v1()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, expected);
    QStringList lost;
    // Title and album carry the same text, so both fields are checked; the artist is plain ASCII.
    const QString mp3 = carry({"TITLE=" + title, "ARTIST=Ana", "ALBUM=" + title}, lost);
    QVERIFY(!mp3.isEmpty());
    const QList<QByteArray> fields = id3v1Fields(mp3);
    QCOMPARE(fields, (QList<QByteArray>{expected, "Ana", expected}));
}

void TestTags::listedAfterRun_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<QString>("lost"); // empty: not listed
    QTest::newRow("complete") << QList<QByteArray>{"TITLE=Dawn", "ARTIST=Ana", "TRACKNUMBER=3"}
                              << QString();
    QTest::newRow("no tags at all") << QList<QByteArray>{} << QString();
    QTest::newRow("a second track number")
        << QList<QByteArray>{"TITLE=Dawn", "TRACKNUMBER=3", "TRACKNUMBER=4"}
        << "TRACKNUMBER=4 (a second track number)";
    QTest::newRow("a damaged picture")
        << QList<QByteArray>{"TITLE=Dawn", "METADATA_BLOCK_PICTURE=bm90IGEgcGljdHVyZQ=="}
        << "a cover (its picture data is damaged)";
}

// The closing message names exactly the files that lost a value, and the
// value; the MP3 is saved with the rest, its audio whole.
void TestTags::listedAfterRun()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(QString, lost);
    // An empty lost value means the source must not be listed at all.
    const bool listed = !lost.isEmpty();
    RunFixture f;
    const QString complete = f.ogg("in/a.ogg", 0.5);
    const QString source = f.ogg("in/b.ogg", 0.5);
    QVERIFY(AudioFixtures::replaceComments(complete, {"TITLE=Complete"}));
    QVERIFY(AudioFixtures::replaceComments(source, fields));
    f.host.list << complete << source;
    // a.ogg always has a full title, so only b.ogg can be listed.
    f.run();
    // Only the first box is compared. It carries b's path and lost value only when something was
    // lost.
    QCOMPARE(f.ui.boxTexts().value(0),
             listed ? "Done.\n\nSaved without some of their tags:\n" + source + ": " + lost
                    : QStringLiteral("Done."));
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QString mp3 = f.tree.path("out/" + name + ".mp3");
        // Each MP3 must last within 0.15 seconds of the 0.5-second source.
        QVERIFY(qAbs(AudioFixtures::mp3Duration(mp3) - 0.5) < 0.15);
        QFile file(mp3);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // a always has a title, while b is tagged only when it has fields. A row without fields
        // must give b neither tag.
        const bool tagged = name == u"a" || !fields.isEmpty();
        // ID3v2.3 in front, ID3v1.1 at the end; a source without tags gets none.
        QCOMPARE(bytes.startsWith(QByteArray("ID3\x03", 4)), tagged);
        // The ID3v1 tag is the last 128 bytes, starting with "TAG".
        QCOMPARE(bytes.right(128).startsWith("TAG"), tagged);
    }
}

void TestTags::writeFailureHasReason()
{
    SourceTags tags;
    // The tags are built directly, with no source file behind them.
    tags.fields.append({QStringLiteral("TITLE"), {QStringLiteral("Dawn")}});
    // The folder "gone" does not exist, so the write must fail with ENOENT.
    const QString missing = m_scratch.filePath(QStringLiteral("gone/missing.mp3"));
    const Expected<void> written = writeMp3Tags(tags, missing, kModules);
    QVERIFY(!written);
    // The system's error, in the words of the one table of them, whatever the locale.
    QCOMPARE(written.error().kind, FailureKind::Missing);
    QCOMPARE(written.error().text(), OsError(ENOENT).words());
    // A failed write must leave no file behind.
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(TestTags)
#include "tst_tags.moc"
