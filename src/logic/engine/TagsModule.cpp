// The tag carrier, loaded by the run when it first meets tags: TagLib then
// costs the program's start nothing.
#include "logic/engine/Tags.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <optional>

using namespace velloran;

namespace {
// ---------------------------------------------------------------------------
// Reading: the comment header is read once, straight into one buffer, and
// parsed here rather than by TagLib, which drops a field that is not UTF-8,
// cuts a value at a NUL byte without a word and keeps pictures in copies.

struct Span
{
    qint64 at = 0;
    qint64 size = 0;
};

// Where what follows an ID3v2 tag at the file's start begins: 0 without one.
// Some programs put such a tag in front of Ogg files too.
qint64 id3v2TagEnd(QFile& file)
{
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int k = 6; k < 10; ++k)
        size = size << 7 | (quint8(head[k]) & 0x7F);
    return 10 + size + ((quint8(head[5]) & 0x10) ? 10 : 0);
}

// The first two packets of the file's first logical stream: where their bytes
// lie in the file.
bool findHeaderPackets(QFile& file, QList<Span> (&packets)[2])
{
    qint64 at = id3v2TagEnd(file);
    std::optional<quint32> serial;
    int packet = 0;
    while (packet < 2) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(27);
        if (header.size() < 27 || !header.startsWith("OggS") || header[4] != 0)
            return false;
        const int segments = quint8(header[26]);
        const QByteArray lacing = file.read(segments);
        if (lacing.size() < segments)
            return false;
        const quint32 pageSerial = qFromLittleEndian<quint32>(header.constData() + 14);
        if (!serial)
            serial = pageSerial;
        qint64 offset = at + 27 + segments;
        for (const char value : lacing) {
            const int size = quint8(value);
            if (pageSerial == *serial && packet < 2 && size > 0) {
                QList<Span>& spans = packets[packet];
                if (!spans.isEmpty() && spans.last().at + spans.last().size == offset)
                    spans.last().size += size;
                else
                    spans.append({offset, size});
            }
            offset += size;
            if (pageSerial == *serial && size < 255)
                ++packet;
        }
        if (offset > file.size())
            return false;
        at = offset;
    }
    return true;
}

std::optional<QByteArray> readSpans(QFile& file, const QList<Span>& spans)
{
    qint64 total = 0;
    for (const Span& span : spans)
        total += span.size;
    QByteArray bytes(total, Qt::Uninitialized);
    qint64 filled = 0;
    for (const Span& span : spans) {
        if (!file.seek(span.at) || file.read(bytes.data() + filled, span.size) != span.size)
            return std::nullopt;
        filled += span.size;
    }
    return bytes;
}

// The comment header of an Ogg Vorbis file; nothing when the file is not one
// or is damaged before its comments end.
std::optional<QByteArray> readCommentHeader(const QString& path)
{
    QFile file(path);
    QList<Span> packets[2];
    if (!file.open(QIODevice::ReadOnly) || !findHeaderPackets(file, packets))
        return std::nullopt;
    const std::optional<QByteArray> identification = readSpans(file, packets[0]);
    if (!identification || !identification->startsWith("\x01vorbis"))
        return std::nullopt;
    std::optional<QByteArray> comments = readSpans(file, packets[1]);
    if (!comments || !comments->startsWith("\x03vorbis"))
        return std::nullopt;
    return comments;
}

// Older files carry Latin-1 or Windows-1252 text where UTF-8 belongs: read as
// taggers read it, Windows-1252, its five unassigned bytes as the C1 controls.
QString fromWindows1252(const char* data, qsizetype size)
{
    static constexpr char16_t k80To9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(size, Qt::Uninitialized);
    for (qsizetype k = 0; k < size; ++k) {
        const auto byte = quint8(data[k]);
        text[k] = QChar(byte >= 0x80 && byte < 0xA0 ? k80To9F[byte - 0x80] : char16_t(byte));
    }
    return text;
}

QString textOf(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(data, size));
    return utf8.hasError() ? fromWindows1252(data, size) : text;
}

// Base64 decoded where it stands (the bytes only ever move forwards): a large
// picture costs no second copy of its text. The decoded length, or nothing.
std::optional<qsizetype> decodeBase64InPlace(char* data, qsizetype size)
{
    const auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    while (size > 0 && data[size - 1] == '=')
        --size;
    if (size % 4 == 1)
        return std::nullopt;
    qsizetype out = 0;
    quint32 bits = 0;
    int count = 0;
    for (qsizetype k = 0; k < size; ++k) {
        const int value = sextet(data[k]);
        if (value < 0)
            return std::nullopt;
        bits = bits << 6 | quint32(value);
        if (++count == 4) {
            data[out++] = char(bits >> 16);
            data[out++] = char(bits >> 8);
            data[out++] = char(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) {
        data[out++] = char(bits >> 4);
    } else if (count == 3) {
        data[out++] = char(bits >> 10);
        data[out++] = char(bits >> 2);
    }
    return out;
}

// A FLAC picture block: its type, MIME type, description, four numbers on
// the image and the image itself.
std::optional<TagPicture> parsePictureBlock(const char* data, qsizetype size)
{
    qsizetype at = 0;
    const auto number = [&]() -> std::optional<quint32> {
        if (size - at < 4)
            return std::nullopt;
        at += 4;
        return qFromBigEndian<quint32>(data + at - 4);
    };
    const auto bytes = [&](std::optional<quint32> length) -> std::optional<QByteArrayView> {
        if (!length || size - at < qsizetype(*length))
            return std::nullopt;
        at += *length;
        return QByteArrayView(data + at - *length, *length);
    };
    const std::optional<quint32> type = number();
    const std::optional<QByteArrayView> mime = bytes(number());
    const std::optional<QByteArrayView> description = bytes(number());
    if (!type || !mime || !description || size - at < 16)
        return std::nullopt;
    at += 16;
    const std::optional<QByteArrayView> image = bytes(number());
    if (!image)
        return std::nullopt;
    TagPicture picture;
    picture.data = image->toByteArray();
    picture.mimeType = QString::fromLatin1(*mime);
    // ID3 knows the same 21 types; any other is stored as "Other".
    picture.type = *type <= 20 ? int(*type) : 0;
    picture.description = textOf(description->data(), description->size());
    return picture;
}

// The MIME type an image's first bytes show; "image/" (unknown, to ID3) else.
QString sniffedMimeType(const QByteArray& image)
{
    if (image.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (image.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (image.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (image.startsWith("BM"))
        return QStringLiteral("image/bmp");
    if (image.startsWith("RIFF") && image.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QStringLiteral("image/");
}

// A field name holds printable ASCII but '=' (which ends it).
bool isFieldName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c < 0x20 || c > 0x7D)
            return false;
    }
    return true;
}

// The fields of a comment header, in the file's order, every value of a name
// under its first appearance; false when the header ends before its fields do.
bool parseCommentHeader(QByteArray& header, SourceTags& tags)
{
    char* data = header.data();
    const qsizetype size = header.size();
    qsizetype at = 7;
    const auto length = [&]() -> std::optional<qsizetype> {
        if (size - at < 4)
            return std::nullopt;
        at += 4;
        const qsizetype value = qFromLittleEndian<quint32>(data + at - 4);
        return value <= size - at ? std::optional(value) : std::nullopt;
    };
    const std::optional<qsizetype> vendor = length();
    if (!vendor)
        return false;
    at += *vendor;
    if (size - at < 4)
        return false;
    const quint32 count = qFromLittleEndian<quint32>(data + at);
    at += 4;
    QHash<QString, qsizetype> fieldAt;
    QList<QByteArray> covers;
    QStringList coverTypes;
    for (quint32 k = 0; k < count; ++k) {
        const std::optional<qsizetype> entry = length();
        if (!entry)
            return false;
        char* const begin = data + at;
        at += *entry;
        const QByteArrayView text(begin, *entry);
        const qsizetype equals = text.indexOf('=');
        if (equals < 0 || !isFieldName(text.first(equals))) {
            tags.incomplete = true;
            continue;
        }
        const QString name = QString::fromLatin1(text.first(equals)).toUpper();
        char* const value = begin + equals + 1;
        const qsizetype valueSize = *entry - equals - 1;
        if (name == u"METADATA_BLOCK_PICTURE" || name == u"COVERART") {
            const std::optional<qsizetype> decoded = decodeBase64InPlace(value, valueSize);
            if (decoded && name == u"COVERART") {
                covers.append(QByteArray(value, *decoded));
            } else if (const std::optional<TagPicture> picture =
                           decoded ? parsePictureBlock(value, *decoded) : std::nullopt) {
                tags.pictures.append(*picture);
            } else {
                tags.incomplete = true;
            }
            continue;
        }
        QStringList values{textOf(value, valueSize)};
        if (values.first().contains(QChar(0))) {
            // No ID3 text holds a NUL: the parts go on as values of their own.
            values = values.first().split(QChar(0), Qt::SkipEmptyParts);
            tags.incomplete = true;
        }
        if (name == u"COVERARTMIME") {
            coverTypes += values;
            continue;
        }
        if (const auto found = fieldAt.constFind(name); found != fieldAt.cend()) {
            tags.fields[*found].second += values;
        } else {
            fieldAt.insert(name, tags.fields.size());
            tags.fields.append({name, values});
        }
    }
    // The older way: a bare image in COVERART, its MIME type in COVERARTMIME.
    for (qsizetype k = 0; k < covers.size(); ++k) {
        const QString mime = coverTypes.value(k, coverTypes.value(0));
        tags.pictures.append(
            {covers[k], mime.isEmpty() ? sniffedMimeType(covers[k]) : mime, 3, QString()});
    }
    // A type without a cover to go with is still a value of the source's.
    if (covers.isEmpty() && !coverTypes.isEmpty())
        tags.fields.append({QStringLiteral("COVERARTMIME"), coverTypes});
    return true;
}

// ---------------------------------------------------------------------------
// Writing: the fields are mapped as taggers and players expect them, through
// TagLib's property map, into an ID3v2.3 tag. TagLib renders the text frames;
// the pictures are written from where they are, with the audio, into a new
// copy of the file that replaces the old one only when it is complete.

QString fromTag(const TagLib::String& text)
{
    return QString::fromUtf8(text.toCString(true));
}

TagLib::String toTag(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

// ID3v2.3 has one value a frame: the values follow one another.
QString joined(const QStringList& values)
{
    return values.join(QStringLiteral(" / "));
}

QStringList distinct(const QStringList& values)
{
    QStringList once;
    for (const QString& value : values) {
        if (!once.contains(value))
            once << value;
    }
    return once;
}

// What the tag is to hold: the fields under their property names (a value
// each), the fields TagLib's frames cannot hold written as user texts, and
// whether any value of the source is left out.
struct Id3Plan
{
    TagLib::PropertyMap properties;
    QList<QPair<QString, QString>> userTexts;
    bool losesValues = false;
};

// Dates as ID3v2.3 holds them whole: TagLib turns the date into a year, a day
// and a time, the original date into a year.
bool fitsYearFrames(const QString& date, bool onlyYear)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    static const QRegularExpression full(
        QStringLiteral("^\\d{4}(-\\d\\d-\\d\\d(T\\d\\d:\\d\\d)?)?$"));
    return (onlyYear ? year : full).match(date).hasMatch();
}

void planDate(Id3Plan& plan, const QString& name, const QString& date, bool onlyYear)
{
    if (fitsYearFrames(date, onlyYear)) {
        plan.properties.insert(toTag(name), toTag(date));
        return;
    }
    // The frame takes the year when there is one, a user text keeps it whole.
    if (fitsYearFrames(date.left(4), true))
        plan.properties.insert(toTag(name), toTag(date.left(4)));
    plan.userTexts.append({name, date});
}

// "n/N" from a number and its totals; any further number or total is left out.
QString numberOfTotal(Id3Plan& plan, const QStringList& numbers, const QStringList& totals)
{
    const QString number = numbers.value(0);
    if (numbers.size() > 1)
        plan.losesValues = true;
    if (number.contains(u'/')) {
        const QString written = number.section(u'/', 1);
        for (const QString& total : totals)
            plan.losesValues = plan.losesValues || total != written;
        return number;
    }
    if (totals.size() > 1)
        plan.losesValues = true;
    return totals.isEmpty() ? number : number + u'/' + totals.first();
}

// TagLib's map from property names to frames, which it keeps to its frames.
struct FrameNames final : TagLib::ID3v2::Frame
{
    using TagLib::ID3v2::Frame::keyToFrameID;
};

Id3Plan planFor(const SourceTags& tags)
{
    QList<QPair<QString, QStringList>> fields;
    const auto valuesOf = [&fields](QAnyStringView name) -> QStringList* {
        for (auto& [field, values] : fields) {
            if (field == name)
                return &values;
        }
        return nullptr;
    };
    // Names other programs use for the same field join the one the property map knows.
    static const QHash<QString, QString> kSameAs = {
        {QStringLiteral("ENCODED-BY"), QStringLiteral("ENCODEDBY")},
        {QStringLiteral("ENCODED_BY"), QStringLiteral("ENCODEDBY")},
        {QStringLiteral("ORGANIZATION"), QStringLiteral("LABEL")},
        {QStringLiteral("UNSYNCEDLYRICS"), QStringLiteral("LYRICS")},
        {QStringLiteral("TOTALTRACKS"), QStringLiteral("TRACKTOTAL")},
        {QStringLiteral("TOTALDISCS"), QStringLiteral("DISCTOTAL")},
    };
    QStringList merged;
    for (const auto& [field, values] : tags.fields) {
        const QString name = kSameAs.value(field, field);
        if (name != field)
            merged << name;
        if (QStringList* known = valuesOf(name))
            *known += values;
        else
            fields.append({name, values});
    }
    // The same value under two names is one value.
    for (const QString& name : merged)
        *valuesOf(name) = distinct(*valuesOf(name));
    // The description is the comment when there is no other.
    if (QStringList* description = valuesOf("DESCRIPTION")) {
        const QStringList values = std::exchange(*description, {});
        fields.append({valuesOf("COMMENT") ? QStringLiteral("COMMENT:DESCRIPTION")
                                           : QStringLiteral("COMMENT"),
                       values});
    }

    Id3Plan plan;
    const QStringList noTotals;
    for (const auto& [number, total] :
         {std::pair{"TRACKNUMBER", "TRACKTOTAL"}, std::pair{"DISCNUMBER", "DISCTOTAL"}}) {
        QStringList* numbers = valuesOf(number);
        QStringList* totals = valuesOf(total);
        if (!numbers)
            continue;
        *numbers = {numberOfTotal(plan, distinct(*numbers), totals ? distinct(*totals) : noTotals)};
        if (totals)
            totals->clear();
    }
    // One track identifier is all the identifier frame holds.
    if (QStringList* ids = valuesOf("MUSICBRAINZ_TRACKID")) {
        plan.losesValues = plan.losesValues || distinct(*ids).size() > 1;
        *ids = ids->mid(0, 1);
    }
    // Frames ID3v2.3 lacks, which TagLib leaves out of such a tag, and the
    // podcast flag, which carries no text.
    static const QList<QByteArray> kNoText = {"TMOO", "TPRO", "TDRL", "TDTG", "TSST", "PCST"};
    for (const auto& [name, values] : fields) {
        if (values.isEmpty())
            continue;
        const QString text = joined(values);
        const TagLib::ByteVector frame = FrameNames::keyToFrameID(toTag(name));
        const QByteArray id(frame.data(), int(frame.size()));
        if (name == u"DATE" || name == u"ORIGINALDATE")
            planDate(plan, name, text, name == u"ORIGINALDATE");
        else if (kNoText.contains(id) || (id.startsWith('W') && !toTag(text).isLatin1()))
            plan.userTexts.append({name, text});
        else
            plan.properties.insert(toTag(name), toTag(text));
    }
    return plan;
}

// The names taggers give these user texts in ID3: TagLib's own are in capitals.
TagLib::String userTextName(const TagLib::String& name)
{
    static const QHash<QString, QString> kNames = {
        {QStringLiteral("MUSICBRAINZ ALBUM ID"), QStringLiteral("MusicBrainz Album Id")},
        {QStringLiteral("MUSICBRAINZ ARTIST ID"), QStringLiteral("MusicBrainz Artist Id")},
        {QStringLiteral("MUSICBRAINZ ALBUM ARTIST ID"),
         QStringLiteral("MusicBrainz Album Artist Id")},
        {QStringLiteral("MUSICBRAINZ ALBUM RELEASE COUNTRY"),
         QStringLiteral("MusicBrainz Album Release Country")},
        {QStringLiteral("MUSICBRAINZ ALBUM STATUS"), QStringLiteral("MusicBrainz Album Status")},
        {QStringLiteral("MUSICBRAINZ ALBUM TYPE"), QStringLiteral("MusicBrainz Album Type")},
        {QStringLiteral("MUSICBRAINZ RELEASE GROUP ID"),
         QStringLiteral("MusicBrainz Release Group Id")},
        {QStringLiteral("MUSICBRAINZ RELEASE TRACK ID"),
         QStringLiteral("MusicBrainz Release Track Id")},
        {QStringLiteral("MUSICBRAINZ WORK ID"), QStringLiteral("MusicBrainz Work Id")},
        {QStringLiteral("ACOUSTID ID"), QStringLiteral("Acoustid Id")},
        {QStringLiteral("ACOUSTID FINGERPRINT"), QStringLiteral("Acoustid Fingerprint")},
        {QStringLiteral("MUSICIP PUID"), QStringLiteral("MusicIP PUID")},
        {QStringLiteral("MUSICBRAINZ_TRMID"), QStringLiteral("MusicBrainz TRM Id")},
        {QStringLiteral("MUSICBRAINZ_DISCID"), QStringLiteral("MusicBrainz Disc Id")},
        {QStringLiteral("MUSICBRAINZ_ORIGINALALBUMID"),
         QStringLiteral("MusicBrainz Original Album Id")},
        {QStringLiteral("MUSICBRAINZ_ORIGINALARTISTID"),
         QStringLiteral("MusicBrainz Original Artist Id")},
    };
    const auto found = kNames.constFind(fromTag(name));
    return found == kNames.cend() ? name : toTag(*found);
}

TagLib::String::Type encodingFor(const TagLib::StringList& texts)
{
    for (const TagLib::String& text : texts) {
        if (!text.isAscii())
            return TagLib::String::UTF16;
    }
    return TagLib::String::Latin1;
}

TagLib::String::Type encodingFor(const TagLib::String& description, const TagLib::String& text)
{
    TagLib::StringList texts(description);
    texts.append(text);
    return encodingFor(texts);
}

// Plain ASCII stays one byte a character, all else is UTF-16; comments and
// lyrics in English, as players ask for them.
void settleFrames(TagLib::ID3v2::Tag& tag)
{
    for (TagLib::ID3v2::Frame* frame : tag.frameList()) {
        if (auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
            user->setDescription(userTextName(user->description()));
            user->setTextEncoding(encodingFor(user->fieldList()));
        } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            text->setTextEncoding(encodingFor(text->fieldList()));
        } else if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
            comment->setLanguage("eng");
            comment->setTextEncoding(encodingFor(comment->description(), comment->text()));
        } else if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
            lyrics->setLanguage("eng");
            lyrics->setTextEncoding(encodingFor(lyrics->description(), lyrics->text()));
        }
    }
}

// Old players show ID3v1 text as Latin-1: typographic marks become their plain
// kin, any other character a question mark, so that the text never goes blank.
TagLib::String toLatin1(const TagLib::String& text)
{
    QString plain;
    const QString source = fromTag(text).normalized(QString::NormalizationForm_C);
    for (const uint c : source.toUcs4()) {
        if (c <= 0xFF)
            plain += QChar(char16_t(c));
        else if (c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x2032)
            plain += u'\'';
        else if (c == 0x201C || c == 0x201D || c == 0x201E || c == 0x2033)
            plain += u'"';
        else if (c >= 0x2010 && c <= 0x2015)
            plain += u'-';
        else if (c == 0x2026)
            plain += QStringLiteral("...");
        else
            plain += u'?';
    }
    return TagLib::String(plain.toLatin1().constData(), TagLib::String::Latin1);
}

TagLib::ByteVector id3v1Of(const TagLib::ID3v2::Tag& full)
{
    TagLib::ID3v1::Tag tag;
    TagLib::Tag::duplicate(&full, &tag, true);
    tag.setTitle(toLatin1(tag.title()));
    tag.setArtist(toLatin1(tag.artist()));
    tag.setAlbum(toLatin1(tag.album()));
    tag.setComment(toLatin1(tag.comment()));
    return tag.isEmpty() ? TagLib::ByteVector() : tag.render();
}

constexpr qint64 kId3HeaderSize = 10;
constexpr qint64 kPaddingSize = 1024;
// A tag's size is 28 bits.
constexpr qint64 kMaxTagSize = (qint64(1) << 28) - 1;

// The frames of a rendered ID3v2.3 tag, without its header and padding.
QByteArray framesOf(const TagLib::ByteVector& rendered)
{
    const QByteArray tag(rendered.data(), int(rendered.size()));
    qint64 at = kId3HeaderSize;
    while (at + 10 <= tag.size() && tag[at] != 0)
        at += 10 + qFromBigEndian<quint32>(tag.constData() + at + 4);
    return tag.mid(kId3HeaderSize, std::min<qint64>(at, tag.size()) - kId3HeaderSize);
}

// An attached picture frame up to its image data, which follows it.
QByteArray pictureFrameHead(const TagPicture& picture)
{
    const bool ascii = toTag(picture.description).isAscii();
    QByteArray body(1, ascii ? '\0' : '\1');
    body += picture.mimeType.toLatin1() + '\0';
    body += char(picture.type);
    if (ascii) {
        body += picture.description.toLatin1() + '\0';
    } else {
        body += "\xFF\xFE"; // UTF-16, little-endian
        for (const QChar c : picture.description) {
            body += char(c.unicode() & 0xFF);
            body += char(c.unicode() >> 8);
        }
        body += QByteArray(2, '\0');
    }
    QByteArray head("APIC");
    char size[4];
    qToBigEndian(quint32(body.size() + picture.data.size()), size);
    head.append(size, 4);
    head += QByteArray(2, '\0'); // no flags
    return head + body;
}

QByteArray syncSafe(qint64 size)
{
    QByteArray bytes(4, '\0');
    for (int k = 3; k >= 0; --k, size >>= 7)
        bytes[k] = char(size & 0x7F);
    return bytes;
}

// The audio of an MP3: without the ID3v2 tag in front and the ID3v1 tag at
// the end it may already have.
Span audioOf(QFile& file)
{
    const qint64 size = file.size();
    qint64 begin = id3v2TagEnd(file);
    if (begin > size)
        begin = 0;
    qint64 end = size;
    if (end - begin >= 128 && file.seek(end - 128) && file.read(3) == "TAG")
        end -= 128;
    return {begin, end - begin};
}

// The reason, when the audio could not be copied.
std::optional<QString> copyAudio(QFile& from, const Span& audio, QSaveFile& to)
{
    constexpr qint64 kChunk = 1 << 20;
    if (!from.seek(audio.at))
        return from.errorString();
    for (qint64 left = audio.size; left > 0;) {
        const QByteArray chunk = from.read(std::min(kChunk, left));
        if (chunk.isEmpty())
            return from.errorString();
        if (to.write(chunk) != chunk.size())
            return to.errorString();
        left -= chunk.size();
    }
    return std::nullopt;
}

std::optional<QString> writeTags(const SourceTags& tags, const QString& mp3Path)
{
    const Id3Plan plan = planFor(tags);
    TagLib::ID3v2::Tag full;
    full.setProperties(plan.properties);
    for (const auto& [name, text] : plan.userTexts)
        full.addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(toTag(name), toTag(text)));
    settleFrames(full);
    const QByteArray frames = framesOf(full.render(TagLib::ID3v2::v3));
    const TagLib::ByteVector id3v1 = id3v1Of(full);

    QList<QByteArray> pictureHeads;
    qint64 tagSize = frames.size() + kPaddingSize;
    for (const TagPicture& picture : tags.pictures) {
        pictureHeads << pictureFrameHead(picture);
        tagSize += pictureHeads.last().size() + picture.data.size();
    }
    if (tagSize > kMaxTagSize)
        return QString::fromLatin1(TagWriteFailure::TooLarge);

    QFile source(mp3Path);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const Span audio = audioOf(source);
    QSaveFile target(mp3Path);
    if (!target.open(QIODevice::WriteOnly))
        return target.errorString();
    const bool hasTag = !frames.isEmpty() || !tags.pictures.isEmpty();
    std::optional<QString> failure;
    const auto write = [&](const QByteArray& bytes) {
        if (!failure && target.write(bytes) != bytes.size())
            failure = target.errorString();
    };
    if (hasTag) {
        write(QByteArray("ID3\x03\x00\x00", 6) + syncSafe(tagSize));
        write(frames);
        for (qsizetype k = 0; k < tags.pictures.size(); ++k) {
            write(pictureHeads[k]);
            write(tags.pictures[k].data);
        }
        write(QByteArray(kPaddingSize, '\0'));
    }
    if (!failure)
        failure = copyAudio(source, audio, target);
    write(QByteArray(id3v1.data(), int(id3v1.size())));
    if (failure) {
        target.cancelWriting();
        return failure;
    }
    if (!target.commit())
        return target.errorString();
    // What the file system says it holds now must be all of it.
    const qint64 expected = (hasTag ? kId3HeaderSize + tagSize : 0) + audio.size + id3v1.size();
    const qint64 size = QFileInfo(mp3Path).size();
    if (size != expected)
        return QString::fromLatin1(TagWriteFailure::Short).arg(size).arg(expected);
    return std::nullopt;
}
} // namespace

extern "C" Q_DECL_EXPORT void velloranReadTags(const QString* path, SourceTags* tags)
{
    SourceTags read;
    std::optional<QByteArray> header = readCommentHeader(*path);
    if (!header || !parseCommentHeader(*header, read))
        read.incomplete = true;
    header.reset();
    read.incomplete = read.incomplete || planFor(read).losesValues;
    *tags = std::move(read);
}

extern "C" Q_DECL_EXPORT bool velloranWriteTags(const SourceTags* tags, const QString* mp3Path,
                                                Failure* reason)
{
    const std::optional<QString> failure = writeTags(*tags, *mp3Path);
    if (failure)
        *reason = Failure::because(*failure == QLatin1String(TagWriteFailure::TooLarge)
                                       ? FailureKind::TooLarge
                                       : FailureKind::Other,
                                   *failure);
    return !failure;
}
