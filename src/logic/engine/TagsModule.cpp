// The tag carrier, loaded by the run when it first meets tags: TagLib then
// costs the program's start nothing.
#include "logic/engine/MediaFormats.h"
#include "logic/engine/Tags.h"
#include "platform/FileStatus.h"
#include "platform/MappedFile.h"
#include "platform/TemporaryFile.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <QUrl>

#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

using namespace velloran;

namespace {
// ---------------------------------------------------------------------------
// Reading: the comment header is read once, straight into one buffer, and
// parsed here rather than by TagLib, which drops a field that is not UTF-8,
// cuts a value at a NUL byte without a word and keeps pictures in copies.

// A text value larger than this is named as lost, never read whole: no
// player shows lyrics or notes of that length, and a value costs several times
// its size on its way into the tag. Pictures are held only to what an ID3v2
// tag can hold at all (a 28-bit length).
constexpr qsizetype kLargestText = 16'000'000;
constexpr qsizetype kLargestPicture = (qsizetype(1) << 28) - 1;
// What is kept of a value too large: its field name and its start, to name it.
constexpr qsizetype kKeptOfTooLarge = 256;

// The comment header with each value too large cut to its start, and the
// whole length of each such value by its comment's place.
struct CommentHeader
{
    QByteArray bytes;
    QHash<quint32, qsizetype> tooLarge;
};

// The bytes of one packet where they lie in the file, page by page: read in
// turn, copied or passed over.
class PacketPieces
{
public:
    void append(QByteArrayView piece)
    {
        m_pieces.append(piece);
        m_left += piece.size();
    }
    qsizetype left() const { return m_left; }
    // The next `count` bytes (fewer at the end) go to `out`, or nowhere.
    void take(qsizetype count, QByteArray* out)
    {
        count = std::min(count, m_left);
        m_left -= count;
        while (count > 0) {
            const QByteArrayView piece = m_pieces[m_piece].sliced(m_at);
            const qsizetype n = std::min(count, piece.size());
            if (out)
                out->append(piece.first(n));
            count -= n;
            m_at += n;
            if (m_at == m_pieces[m_piece].size()) {
                ++m_piece;
                m_at = 0;
            }
        }
    }
    std::optional<quint32> number(QByteArray& out)
    {
        if (m_left < 4)
            return std::nullopt;
        const qsizetype at = out.size();
        take(4, &out);
        return qFromLittleEndian<quint32>(out.constData() + at);
    }

private:
    QList<QByteArrayView> m_pieces;
    qsizetype m_piece = 0;
    qsizetype m_at = 0;
    qsizetype m_left = 0;
};

// The comment header of an Ogg Vorbis file, found as the result check finds
// the file's pages; nothing when the file is not one or is damaged before its
// comments end. A value too large is never copied.
std::optional<CommentHeader> readCommentHeader(const QString& path)
{
    const MappedFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const std::optional<QList<QByteArrayView>> pieces = media::vorbisHeaderPacket(file.view(), 1);
    if (!pieces)
        return std::nullopt;
    PacketPieces packet;
    for (const QByteArrayView piece : *pieces)
        packet.append(piece);
    CommentHeader header;
    QByteArray& out = header.bytes;
    packet.take(7, &out);
    if (!out.startsWith("\x03vorbis"))
        return std::nullopt;
    // What does not add up is copied as it is, for the parser to name.
    const auto rest = [&] {
        packet.take(packet.left(), &out);
        return std::move(header);
    };
    const std::optional<quint32> vendor = packet.number(out);
    if (!vendor)
        return rest();
    // The encoder's name is no tag: one too large is passed over.
    if (*vendor > kLargestText && *vendor <= packet.left()) {
        qToLittleEndian<quint32>(0, out.data() + out.size() - 4);
        packet.take(*vendor, nullptr);
    } else {
        packet.take(*vendor, &out);
    }
    const std::optional<quint32> count = packet.number(out);
    if (!count)
        return rest();
    for (quint32 k = 0; k < *count; ++k) {
        const qsizetype lengthAt = out.size();
        const std::optional<quint32> length = packet.number(out);
        if (!length || *length > packet.left())
            return rest();
        if (*length <= kLargestText) {
            packet.take(*length, &out);
            continue;
        }
        const qsizetype startAt = out.size();
        packet.take(kKeptOfTooLarge, &out);
        const QByteArrayView start = QByteArrayView(out).sliced(startAt);
        const bool picture = start.toByteArray().toUpper().startsWith("METADATA_BLOCK_PICTURE=");
        if (picture && *length <= kLargestPicture) {
            packet.take(*length - kKeptOfTooLarge, &out);
            continue;
        }
        packet.take(*length - kKeptOfTooLarge, nullptr);
        qToLittleEndian<quint32>(quint32(kKeptOfTooLarge), out.data() + lengthAt);
        header.tooLarge.insert(k, *length);
    }
    return rest();
}

QString inWords(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// How a lost value is named in the run's closing message: long values are cut.
QString shown(const QString& text)
{
    constexpr qsizetype kShown = 40;
    if (text.size() <= kShown)
        return text;
    qsizetype cut = kShown - 1;
    while (cut > 0 && (text[cut - 1].isHighSurrogate() || text[cut - 1].isSpace()))
        --cut;
    return text.left(cut) + u'…';
}

// "FIELD=value (why)".
QString lostValue(const QString& field, const QString& value, const QString& why)
{
    return field + u'=' + shown(value) + QStringLiteral(" (") + why + u')';
}

QString coverName(const QString& description)
{
    return description.isEmpty() ? QStringLiteral("a cover")
                                 : QStringLiteral("the cover \"%1\"").arg(shown(description));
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

struct Text
{
    QString text;
    bool damaged = false; // UTF-8 with damaged bytes, each run of them now U+FFFD
};

// UTF-8 with damaged bytes, as decoders read it: the valid characters, and
// U+FFFD for each broken sequence. Nothing when the bytes look like another
// encoding instead: more broken sequences than whole characters, unless the
// text ends inside a character (a value cut short).
std::optional<QString> fromDamagedUtf8(const char* data, qsizetype size)
{
    QString text;
    text.reserve(size);
    qsizetype whole = 0;
    qsizetype broken = 0;
    bool cutShort = false;
    for (qsizetype k = 0; k < size;) {
        const auto lead = quint8(data[k]);
        if (lead < 0x80) {
            text += QChar(char16_t(lead));
            ++k;
            continue;
        }
        // The sequence's length, and the range of its second byte, which
        // rules out overlong forms, surrogates and code points past U+10FFFF.
        int length = 0;
        quint8 low = 0x80;
        quint8 high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        }
        char32_t code = lead & (0x7F >> length);
        int good = 1;
        while (good < length && k + good < size) {
            const auto next = quint8(data[k + good]);
            if (next < (good == 1 ? low : 0x80) || next > (good == 1 ? high : 0xBF))
                break;
            code = code << 6 | (next & 0x3F);
            ++good;
        }
        if (length > 0 && good == length) {
            if (QChar::requiresSurrogates(code)) {
                text += QChar(QChar::highSurrogate(code));
                text += QChar(QChar::lowSurrogate(code));
            } else {
                text += QChar(char16_t(code));
            }
            ++whole;
        } else {
            text += QChar(QChar::ReplacementCharacter);
            ++broken;
            cutShort = good > 1 && k + good == size;
        }
        k += good;
    }
    if (whole < broken && !cutShort)
        return std::nullopt;
    return text;
}

Text textOf(const char* data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(data, size));
    if (!utf8.hasError())
        return {text, false};
    if (std::optional<QString> damaged = fromDamagedUtf8(data, size))
        return {*damaged, true};
    return {fromWindows1252(data, size), false};
}

// Base64 decoded where it stands (the bytes only ever move forwards): a large
// picture costs no second copy of its text. White space is passed over, as
// some taggers break the text into lines. The decoded length, or nothing.
std::optional<qsizetype> decodeBase64InPlace(char* data, qsizetype size)
{
    // Each byte's six bits; white space, the padding and all else marked.
    static constexpr quint8 kSpace = 64, kPad = 65, kOther = 255;
    static constexpr auto kSextets = [] {
        std::array<quint8, 256> table{};
        table.fill(kOther);
        for (int k = 0; k < 26; ++k) {
            table['A' + k] = quint8(k);
            table['a' + k] = quint8(26 + k);
        }
        for (int k = 0; k < 10; ++k)
            table['0' + k] = quint8(52 + k);
        table['+'] = 62;
        table['/'] = 63;
        for (const char c : {' ', '\t', '\n', '\r', '\f', '\v'})
            table[quint8(c)] = kSpace;
        table['='] = kPad;
        return table;
    }();
    qsizetype out = 0;
    quint32 bits = 0;
    int count = 0;
    bool padded = false;
    for (qsizetype k = 0; k < size;) {
        // Four characters at once, while nothing but base64 comes.
        if (count == 0 && !padded && size - k >= 4) {
            const quint32 a = kSextets[quint8(data[k])];
            const quint32 b = kSextets[quint8(data[k + 1])];
            const quint32 c = kSextets[quint8(data[k + 2])];
            const quint32 d = kSextets[quint8(data[k + 3])];
            if ((a | b | c | d) < 64) {
                const quint32 group = a << 18 | b << 12 | c << 6 | d;
                data[out++] = char(group >> 16);
                data[out++] = char(group >> 8);
                data[out++] = char(group);
                k += 4;
                continue;
            }
        }
        const quint8 value = kSextets[quint8(data[k++])];
        if (value == kSpace)
            continue;
        if (value == kPad) {
            padded = true;
            continue;
        }
        if (value == kOther || padded)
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
    if (count == 1)
        return std::nullopt;
    if (count == 2) {
        data[out++] = char(bits >> 4);
    } else if (count == 3) {
        data[out++] = char(bits >> 10);
        data[out++] = char(bits >> 2);
    }
    return out;
}

// A FLAC picture block: its type, MIME type, description, four numbers on
// the image and the image itself. Nothing when it is damaged; its
// description, when that much of it is whole, is in `description` all the same.
std::optional<TagPicture> parsePictureBlock(const char* data, qsizetype size, Text& description)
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
    const std::optional<QByteArrayView> text = bytes(number());
    if (!type || !mime || !text)
        return std::nullopt;
    description = textOf(text->data(), text->size());
    if (size - at < 16)
        return std::nullopt;
    at += 16;
    const std::optional<QByteArrayView> image = bytes(number());
    if (!image)
        return std::nullopt;
    TagPicture picture;
    picture.data = image->toByteArray();
    picture.mimeType = QString::fromLatin1(*mime);
    picture.type = int(std::min<quint32>(*type, std::numeric_limits<int>::max()));
    picture.description = description.text;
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

// A METADATA_BLOCK_PICTURE's picture, or the reason it is lost.
void addPictureBlock(char* value, qsizetype size, SourceTags& tags)
{
    const std::optional<qsizetype> decoded = decodeBase64InPlace(value, size);
    if (!decoded) {
        tags.lost << QStringLiteral(
            "a cover in METADATA_BLOCK_PICTURE (its base64 text is damaged)");
        return;
    }
    Text description;
    std::optional<TagPicture> picture = parsePictureBlock(value, *decoded, description);
    if (!picture) {
        tags.lost << coverName(description.text) + QStringLiteral(" (its picture data is damaged)");
        return;
    }
    if (description.damaged) {
        tags.lost << coverName(description.text) +
                         QStringLiteral(" (its description is damaged UTF-8, kept with � for "
                                        "the damaged bytes)");
    }
    // ID3 knows the same 21 types; any other is stored as "Other".
    if (picture->type > 20) {
        tags.lost << coverName(description.text) +
                         QStringLiteral(" (its picture type %1 is not one ID3 knows: saved as "
                                        "0, \"Other\")")
                             .arg(picture->type);
        picture->type = 0;
    }
    tags.pictures.append(std::move(*picture));
}

// The fields of a comment header, in the file's order, every value of a name
// under its first appearance; what does not come whole is named in `lost`.
void parseCommentHeader(CommentHeader& comments, SourceTags& tags)
{
    QByteArray& header = comments.bytes;
    const QString cutShort = QStringLiteral("the comment header is cut short");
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
    if (!vendor || size - at - *vendor < 4) {
        tags.lost << QStringLiteral("the tags (%1)").arg(cutShort);
        return;
    }
    at += *vendor;
    const quint32 count = qFromLittleEndian<quint32>(data + at);
    at += 4;
    QHash<QString, qsizetype> fieldAt;
    QList<QByteArray> covers;
    QStringList coverTypes;
    for (quint32 k = 0; k < count; ++k) {
        const std::optional<qsizetype> entry = length();
        if (!entry) {
            tags.lost
                << QStringLiteral("%1 of %2 comments (%3)").arg(count - k).arg(count).arg(cutShort);
            break;
        }
        char* const begin = data + at;
        at += *entry;
        const QByteArrayView text(begin, *entry);
        const qsizetype equals = text.indexOf('=');
        if (equals < 0 || !isFieldName(text.first(equals))) {
            tags.lost << QStringLiteral("\"%1\" (a comment without a field name)")
                             .arg(shown(textOf(begin, *entry).text));
            continue;
        }
        const QString name = QString::fromLatin1(text.first(equals)).toUpper();
        char* const value = begin + equals + 1;
        const qsizetype valueSize = *entry - equals - 1;
        if (const auto large = comments.tooLarge.constFind(k); large != comments.tooLarge.cend()) {
            const bool picture = name == u"METADATA_BLOCK_PICTURE";
            const qsizetype limit = picture ? kLargestPicture : kLargestText;
            tags.lost << lostValue(
                name, textOf(value, valueSize).text,
                picture ? QStringLiteral("a picture of %1: larger than the %2 an ID3v2 tag can "
                                         "hold")
                              .arg(inWords(*large), inWords(limit))
                        : QStringLiteral("a value of %1: larger than the %2 carried for a text")
                              .arg(inWords(*large), inWords(limit)));
            continue;
        }
        if (name == u"METADATA_BLOCK_PICTURE") {
            addPictureBlock(value, valueSize, tags);
            continue;
        }
        if (name == u"COVERART") {
            if (const std::optional<qsizetype> decoded = decodeBase64InPlace(value, valueSize))
                covers.append(QByteArray(value, *decoded));
            else
                tags.lost << QStringLiteral("a cover in COVERART (its base64 text is damaged)");
            continue;
        }
        const Text read = textOf(value, valueSize);
        if (read.damaged) {
            tags.lost << lostValue(name, read.text,
                                   QStringLiteral("damaged UTF-8, kept with � for the damaged "
                                                  "bytes"));
        }
        QStringList values{read.text};
        if (read.text.contains(QChar(0))) {
            // No ID3 text holds a NUL: the parts go on as values of their own.
            tags.lost << lostValue(name, read.text,
                                   QStringLiteral("no ID3 text holds a NUL: its parts are saved "
                                                  "as values of their own"));
            values = read.text.split(QChar(0), Qt::SkipEmptyParts);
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
}

// ---------------------------------------------------------------------------
// Writing: the fields are mapped as taggers and players expect them into the
// frames of an ID3v2.3 tag, which TagLib renders; the pictures are written
// from where they are, with the audio, into a new copy of the file that
// replaces the old one only when it is complete.

TagLib::String toTag(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// ID3v2.3 has one value a frame: the values follow one another.
QString joined(const QStringList& values)
{
    return values.join(QStringLiteral(" / "));
}

// A value of the source's and the field it came under.
struct Value
{
    QString field;
    QString text;
};
using Values = QList<Value>;

QStringList textsOf(const Values& values)
{
    QStringList texts;
    for (const Value& value : values)
        texts << value.text;
    return texts;
}

Values distinct(const Values& values)
{
    Values once;
    QStringList seen;
    for (const Value& value : values) {
        if (!seen.contains(value.text)) {
            seen << value.text;
            once << value;
        }
    }
    return once;
}

// The source's fields, each under one name, in the source's order; empty
// values are left out.
struct Fields
{
    explicit Fields(const SourceTags& tags)
    {
        // Names other programs use for a field join the one it is mapped by.
        static const QHash<QString, QString> kSameAs = {
            {QStringLiteral("ENCODED-BY"), QStringLiteral("ENCODEDBY")},
            {QStringLiteral("ENCODED_BY"), QStringLiteral("ENCODEDBY")},
            {QStringLiteral("ORGANIZATION"), QStringLiteral("LABEL")},
            {QStringLiteral("UNSYNCEDLYRICS"), QStringLiteral("LYRICS")},
            {QStringLiteral("TOTALTRACKS"), QStringLiteral("TRACKTOTAL")},
            {QStringLiteral("TOTALDISCS"), QStringLiteral("DISCTOTAL")},
            {QStringLiteral("ALBUM ARTIST"), QStringLiteral("ALBUMARTIST")},
            {QStringLiteral("MOVEMENTNUMBER"), QStringLiteral("MOVEMENT")},
            {QStringLiteral("ENCODING"), QStringLiteral("ENCODERSETTINGS")},
            {QStringLiteral("INITIALKEY"), QStringLiteral("KEY")},
        };
        for (const auto& [field, texts] : tags.fields) {
            const QString name = kSameAs.value(field, field);
            Values* values = find(name);
            if (!values) {
                list.append({name, {}});
                values = &list.last().second;
            }
            for (const QString& text : texts) {
                // The same value under two names is one value.
                const auto sameElsewhere = [&](const Value& value) {
                    return value.text == text && value.field != field;
                };
                if (!text.isEmpty() &&
                    std::none_of(values->cbegin(), values->cend(), sameElsewhere))
                    values->append({field, text});
            }
        }
        list.removeIf([](const QPair<QString, Values>& entry) { return entry.second.isEmpty(); });
    }

    Values* find(QStringView name)
    {
        for (auto& [field, values] : list) {
            if (field == name)
                return &values;
        }
        return nullptr;
    }

    Values take(QStringView name)
    {
        for (qsizetype k = 0; k < list.size(); ++k) {
            if (list[k].first == name)
                return list.takeAt(k).second;
        }
        return {};
    }

    QList<QPair<QString, Values>> list;
};

// A frame of the tag to be: its ID, its description (a TXXX's, COMM's or
// USLT's; a UFID's owner, a POPM's e-mail address) and its texts (an IPLS's:
// role and name in turn; a POPM's: the rating).
struct PlannedFrame
{
    QByteArray id;
    QString description;
    QStringList texts;
};

// The frames, and every value of the source's that does not reach them whole,
// named with its field and why.
struct Id3Plan
{
    QList<PlannedFrame> frames;
    QStringList lost;
};

// TagLib's map from property names to frames, which it keeps to its frames.
struct FrameNames final : TagLib::ID3v2::Frame
{
    using TagLib::ID3v2::Frame::keyToFrameID;
};

// The frames of the fields. TagLib's property map (Frame::keyToFrameID) names
// most of them; where Picard's ID3v2.3 mapping, which taggers and players
// follow, differs from it, Picard's is taken:
//
//   Vorbis field                  TagLib's map                 written here, as Picard
//   KEY                           TXXX:KEY                     TKEY
//   ENCODERSETTINGS               TXXX:ENCODERSETTINGS         TSSE
//   WEBSITE                       TXXX:WEBSITE                 WOAR, one for each URL
//   LICENSE                       TXXX:LICENSE                 WCOP when one URL
//   GROUPING                      GRP1                         TIT1
//   WORK                          TIT1                         TXXX:WORK
//   MOOD                          TMOO, not in ID3v2.3         TXXX:mood
//   WRITER                        TXXX:WRITER                  TXXX:Writer
//   DISCSUBTITLE                  TXXX:DISCSUBTITLE            TSST
//   MOVEMENT, MOVEMENTTOTAL       TXXX:MOVEMENT, ...TOTAL      MVIN "n/N"
//   PERFORMER:INSTRUMENT          IPLS "INSTRUMENT"            IPLS "instrument"
//   PERFORMER=Name (instrument)   TXXX:PERFORMER               IPLS "instrument"
//   ARRANGER, ENGINEER, PRODUCER  IPLS "ARRANGER", "ENGINEER", IPLS "arranger", "engineer",
//   DJMIXER, MIXER                "PRODUCER", "DJ-MIX", "MIX"  "producer", "DJ-mix", "mix"
//   RATING, RATING:e-mail         TXXX:RATING                  POPM
//   LYRICS                        USLT "LYRICS"                USLT ""
//   MUSICBRAINZ_ALBUMID, and the  TXXX:MUSICBRAINZ ALBUM ID    TXXX:MusicBrainz Album Id
//   identifiers in userTextNames  (capitals)                   (Picard's spelling)
//   MUSICBRAINZ_COMPOSERID        TXXX:MUSICBRAINZ_COMPOSERID  TXXX:MusicBrainz Composer Id
//   FINGERPRINT=MusicMagic        TXXX:FINGERPRINT             TXXX:MusicMagic Fingerprint
//   Fingerprint...
//
// Besides: ALBUM ARTIST, an older name, goes with ALBUMARTIST to TPE2; a
// PERFORMER without an instrument has the role "performer"; a RATING without
// an e-mail address takes Picard's own, and a rating that is not between 0
// and 1 stays a TXXX; a WEBSITE or LICENSE that is not a URL stays a TXXX.
// Dates go once, as far as ID3v2.3's frames hold them (TYER, TDAT, TIME;
// TORY the year of ORIGINALDATE), a TXXX only without a year.
const QHash<QString, QByteArray>& picardFrames()
{
    static const QHash<QString, QByteArray> frames = {
        {QStringLiteral("KEY"), "TKEY"},
        {QStringLiteral("ENCODERSETTINGS"), "TSSE"},
        {QStringLiteral("GROUPING"), "TIT1"},
        {QStringLiteral("DISCSUBTITLE"), "TSST"},
    };
    return frames;
}

// The names Picard gives these fields' TXXX frames.
const QHash<QString, QString>& userTextNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("MUSICBRAINZ_ARTISTID"), QStringLiteral("MusicBrainz Artist Id")},
        {QStringLiteral("MUSICBRAINZ_ALBUMID"), QStringLiteral("MusicBrainz Album Id")},
        {QStringLiteral("MUSICBRAINZ_ALBUMARTISTID"),
         QStringLiteral("MusicBrainz Album Artist Id")},
        {QStringLiteral("MUSICBRAINZ_RELEASEGROUPID"),
         QStringLiteral("MusicBrainz Release Group Id")},
        {QStringLiteral("MUSICBRAINZ_RELEASETRACKID"),
         QStringLiteral("MusicBrainz Release Track Id")},
        {QStringLiteral("MUSICBRAINZ_WORKID"), QStringLiteral("MusicBrainz Work Id")},
        {QStringLiteral("MUSICBRAINZ_COMPOSERID"), QStringLiteral("MusicBrainz Composer Id")},
        {QStringLiteral("MUSICBRAINZ_DISCID"), QStringLiteral("MusicBrainz Disc Id")},
        {QStringLiteral("MUSICBRAINZ_TRMID"), QStringLiteral("MusicBrainz TRM Id")},
        {QStringLiteral("MUSICBRAINZ_ORIGINALALBUMID"),
         QStringLiteral("MusicBrainz Original Album Id")},
        {QStringLiteral("MUSICBRAINZ_ORIGINALARTISTID"),
         QStringLiteral("MusicBrainz Original Artist Id")},
        {QStringLiteral("RELEASETYPE"), QStringLiteral("MusicBrainz Album Type")},
        {QStringLiteral("RELEASESTATUS"), QStringLiteral("MusicBrainz Album Status")},
        {QStringLiteral("RELEASECOUNTRY"), QStringLiteral("MusicBrainz Album Release Country")},
        {QStringLiteral("ACOUSTID_ID"), QStringLiteral("Acoustid Id")},
        {QStringLiteral("ACOUSTID_FINGERPRINT"), QStringLiteral("Acoustid Fingerprint")},
        {QStringLiteral("MUSICIP_PUID"), QStringLiteral("MusicIP PUID")},
        {QStringLiteral("WORK"), QStringLiteral("WORK")},
        {QStringLiteral("WRITER"), QStringLiteral("Writer")},
        {QStringLiteral("MOOD"), QStringLiteral("mood")},
    };
    return names;
}

// TagLib's frames for fields that ID3v2.3 lacks: these go as TXXX.
bool inId3v23(const QByteArray& id)
{
    static const QList<QByteArray> kLater = {"TDEN", "TDRL", "TDTG", "TMOO", "TPRO"};
    return (id.startsWith('T') || id == "MVNM") && !kLater.contains(id);
}

// Picard takes a value for a URL when it has a scheme and a host; the frame
// holds Latin-1.
bool isUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// "n/N" from a number and its total, as TRCK, TPOS and MVIN hold them; a
// number that carries its total keeps it. Without a number, the total stays a
// TXXX of its own.
void planNumber(Id3Plan& plan, Fields& fields, const QByteArray& id, QStringView numberName,
                QStringView totalName, const QString& what)
{
    if (!fields.find(numberName))
        return;
    const Values numbers = distinct(fields.take(numberName));
    const Values totals = distinct(fields.take(totalName));
    const QString number = numbers.first().text;
    for (qsizetype k = 1; k < numbers.size(); ++k) {
        plan.lost << lostValue(numbers[k].field, numbers[k].text,
                               QStringLiteral("a second %1 number").arg(what));
    }
    QString total = number.section(u'/', 1);
    QString text = number;
    for (const Value& value : totals) {
        if (total.isEmpty()) {
            total = value.text;
            text = number.section(u'/', 0, 0) + u'/' + total;
        } else if (value.text != total) {
            plan.lost << lostValue(value.field, value.text,
                                   QStringLiteral("a second %1 total").arg(what));
        }
    }
    plan.frames.append({id, {}, {text}});
}

// A date as far as ID3v2.3's frames hold it: "yyyy", "yyyy-MM-dd" or
// "yyyy-MM-ddTHH:mm" (the original date: its year); nothing without a year.
QString datePart(const QString& date, bool onlyYear)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}(-\\d\\d-\\d\\d(T\\d\\d:\\d\\d)?)?"));
    const QString kept = form.match(date).captured(0);
    return onlyYear ? kept.left(4) : kept;
}

void planDate(Id3Plan& plan, const Values& values, bool original)
{
    const Values dates = distinct(values);
    if (dates.isEmpty())
        return;
    const Value& date = dates.first();
    const QString kept = datePart(date.text, original);
    if (kept.isEmpty()) {
        plan.frames.append({"TXXX", date.field, {date.text}});
    } else if (original) {
        plan.frames.append({"TORY", {}, {kept}});
    } else {
        plan.frames.append({"TYER", {}, {kept.left(4)}});
        if (kept.size() >= 10)
            plan.frames.append({"TDAT", {}, {kept.mid(8, 2) + kept.mid(5, 2)}});
        if (kept.size() >= 16)
            plan.frames.append({"TIME", {}, {kept.mid(11, 2) + kept.mid(14, 2)}});
    }
    if (!kept.isEmpty() && kept != date.text) {
        plan.lost << lostValue(date.field, date.text,
                               QStringLiteral("ID3v2.3 keeps only %1").arg(kept));
    }
    for (qsizetype k = 1; k < dates.size(); ++k) {
        plan.lost << lostValue(dates[k].field, dates[k].text,
                               original ? QStringLiteral("a second original date")
                                        : QStringLiteral("a second date"));
    }
}

// A performer and the role: the instrument the field's name gives
// (PERFORMER:PIANO), or the value does as Picard writes it ("Name (piano)").
std::pair<QString, QString> performer(const QString& field, const QString& value)
{
    constexpr qsizetype kPrefix = 10; // "PERFORMER:"
    if (field.size() > kPrefix)
        return {value, field.mid(kPrefix).toLower()};
    if (value.endsWith(u')')) {
        int depth = 0;
        for (qsizetype k = value.size() - 1; k > 0; --k) {
            if (value[k] == u')') {
                ++depth;
            } else if (value[k] == u'(' && --depth == 0) {
                const QString name = value.left(k).trimmed();
                if (!name.isEmpty())
                    return {name, value.mid(k + 1, value.size() - k - 2)};
                break;
            }
        }
    }
    return {value, QStringLiteral("performer")};
}

// The involved people, in ID3v2.3's one frame for them: IPLS, of role and
// name pairs.
void planPeople(Id3Plan& plan, Fields& fields)
{
    static const QHash<QString, QString> kRoles = {
        {QStringLiteral("ARRANGER"), QStringLiteral("arranger")},
        {QStringLiteral("ENGINEER"), QStringLiteral("engineer")},
        {QStringLiteral("PRODUCER"), QStringLiteral("producer")},
        {QStringLiteral("DJMIXER"), QStringLiteral("DJ-mix")},
        {QStringLiteral("MIXER"), QStringLiteral("mix")},
    };
    QStringList people;
    for (qsizetype k = 0; k < fields.list.size();) {
        const auto& [name, values] = fields.list[k];
        if (const auto role = kRoles.constFind(name); role != kRoles.cend()) {
            for (const Value& value : values)
                people << *role << value.text;
        } else if (name == u"PERFORMER" || name.startsWith(u"PERFORMER:")) {
            for (const Value& value : values) {
                const auto [person, instrument] = performer(name, value.text);
                people << instrument << person;
            }
        } else {
            ++k;
            continue;
        }
        fields.list.removeAt(k);
    }
    if (!people.isEmpty())
        plan.frames.append({"IPLS", {}, people});
}

// Ratings from 0 to 1, as POPM holds them: out of 255, one frame for each
// e-mail address. Any other value stays a TXXX.
void planRatings(Id3Plan& plan, Fields& fields)
{
    QStringList rated;
    for (qsizetype k = 0; k < fields.list.size();) {
        auto& [name, values] = fields.list[k];
        if (name != u"RATING" && !name.startsWith(u"RATING:")) {
            ++k;
            continue;
        }
        const QString email =
            name.size() > 7 ? name.mid(7).toLower() : QStringLiteral("users@musicbrainz.org");
        Values others;
        for (const Value& value : distinct(values)) {
            bool number = false;
            const double rating = value.text.toDouble(&number);
            if (!number || !(rating >= 0 && rating <= 1)) {
                others << value;
            } else if (rated.contains(email)) {
                plan.lost << lostValue(value.field, value.text, QStringLiteral("a second rating"));
            } else {
                rated << email;
                plan.frames.append({"POPM", email, {QString::number(qRound(rating * 255))}});
            }
        }
        if (others.isEmpty()) {
            fields.list.removeAt(k);
        } else {
            values = others;
            ++k;
        }
    }
}

Id3Plan planFor(const SourceTags& tags)
{
    Fields fields(tags);
    // The description is the comment when there is no other.
    if (const Values description = fields.take(u"DESCRIPTION"); !description.isEmpty()) {
        fields.list.append({fields.find(u"COMMENT") ? QStringLiteral("COMMENT:DESCRIPTION")
                                                    : QStringLiteral("COMMENT"),
                            description});
    }
    Id3Plan plan;
    planNumber(plan, fields, "TRCK", u"TRACKNUMBER", u"TRACKTOTAL", QStringLiteral("track"));
    planNumber(plan, fields, "TPOS", u"DISCNUMBER", u"DISCTOTAL", QStringLiteral("disc"));
    planNumber(plan, fields, "MVIN", u"MOVEMENT", u"MOVEMENTTOTAL", QStringLiteral("movement"));
    planDate(plan, fields.take(u"DATE"), false);
    planDate(plan, fields.take(u"ORIGINALDATE"), true);
    // One track identifier is all the identifier frame holds.
    if (const Values ids = distinct(fields.take(u"MUSICBRAINZ_TRACKID")); !ids.isEmpty()) {
        plan.frames.append({"UFID", QStringLiteral("http://musicbrainz.org"), {ids.first().text}});
        for (qsizetype k = 1; k < ids.size(); ++k) {
            plan.lost << lostValue(ids[k].field, ids[k].text,
                                   QStringLiteral("a second MusicBrainz track ID"));
        }
    }
    planPeople(plan, fields);
    planRatings(plan, fields);

    for (const auto& [name, values] : std::as_const(fields.list)) {
        QStringList texts = textsOf(values);
        const auto userText = [&](const QString& description) {
            plan.frames.append({"TXXX", description, texts});
        };
        if (name == u"COMMENT" || name.startsWith(u"COMMENT:")) {
            plan.frames.append({"COMM", name.mid(8), texts});
        } else if (name == u"LYRICS" || name.startsWith(u"LYRICS:")) {
            plan.frames.append({"USLT", name.mid(7), texts});
        } else if (name == u"WEBSITE") {
            for (const QString& url : textsOf(values)) {
                if (isUrl(url)) {
                    plan.frames.append({"WOAR", {}, {url}});
                    texts.removeOne(url);
                }
            }
            if (!texts.isEmpty())
                userText(name);
        } else if (name == u"LICENSE" && texts.size() == 1 && isUrl(texts.first()) &&
                   !fields.find(u"COPYRIGHTURL")) {
            plan.frames.append({"WCOP", {}, texts});
        } else if (const QString magic = QStringLiteral("MusicMagic Fingerprint");
                   name == u"FINGERPRINT" && texts.first().startsWith(magic)) {
            // Picard's MusicIP fingerprint, behind the name of its program.
            for (QString& text : texts)
                text.remove(0, text.startsWith(magic) ? magic.size() : 0);
            userText(magic);
        } else if (const auto user = userTextNames().constFind(name);
                   user != userTextNames().cend()) {
            userText(*user);
        } else {
            QByteArray id = picardFrames().value(name);
            if (id.isEmpty()) {
                const TagLib::ByteVector frame = FrameNames::keyToFrameID(toTag(name));
                id = QByteArray(frame.data(), int(frame.size()));
            }
            if (inId3v23(id) || (id.startsWith('W') && texts.size() == 1 && isUrl(texts.first())))
                plan.frames.append({id, {}, texts});
            else
                userText(name);
        }
    }
    return plan;
}

// Plain ASCII stays one byte a character, all else is UTF-16.
TagLib::String::Type encodingFor(const QStringList& texts)
{
    return std::all_of(texts.cbegin(), texts.cend(), isAscii) ? TagLib::String::Latin1
                                                              : TagLib::String::UTF16;
}

// A text frame rendered as ID3v2.3 has it. TagLib leaves the frames that
// ID3v2.3 lacks out of such a tag, TSST among them, which Picard writes all
// the same.
struct Id3v23TextFrame final : TagLib::ID3v2::TextIdentificationFrame
{
    Id3v23TextFrame(const TagLib::ByteVector& id, TagLib::String::Type encoding)
        : TextIdentificationFrame(id, encoding)
    {
        header()->setVersion(3);
    }
};

std::unique_ptr<TagLib::ID3v2::Frame> frameOf(const PlannedFrame& planned)
{
    using namespace TagLib::ID3v2;
    const TagLib::ByteVector id(planned.id.constData(), uint(planned.id.size()));
    const TagLib::String text = toTag(joined(planned.texts));
    const TagLib::String description = toTag(planned.description);
    const TagLib::String::Type encoding =
        encodingFor(QStringList(planned.texts) << planned.description);
    if (planned.id == "TXXX")
        return std::make_unique<UserTextIdentificationFrame>(description, text, encoding);
    // Comments and lyrics in English, as players ask for them.
    const auto inEnglish = [&](auto frame) {
        frame->setLanguage("eng");
        frame->setDescription(description);
        frame->setText(text);
        return frame;
    };
    if (planned.id == "COMM")
        return inEnglish(std::make_unique<CommentsFrame>(encoding));
    if (planned.id == "USLT")
        return inEnglish(std::make_unique<UnsynchronizedLyricsFrame>(encoding));
    if (planned.id == "UFID") {
        const QByteArray identifier = planned.texts.first().toUtf8();
        return std::make_unique<UniqueFileIdentifierFrame>(
            description, TagLib::ByteVector(identifier.constData(), uint(identifier.size())));
    }
    if (planned.id == "POPM") {
        auto frame = std::make_unique<PopularimeterFrame>();
        frame->setEmail(description);
        frame->setRating(planned.texts.first().toInt());
        return frame;
    }
    if (planned.id.startsWith('W')) {
        auto frame = std::make_unique<UrlLinkFrame>(id);
        frame->setUrl(text);
        return frame;
    }
    std::unique_ptr<TextIdentificationFrame> frame;
    if (planned.id == "TSST")
        frame = std::make_unique<Id3v23TextFrame>(id, encoding);
    else
        frame = std::make_unique<TextIdentificationFrame>(id, encoding);
    if (planned.id == "IPLS") {
        TagLib::StringList people;
        for (const QString& field : planned.texts)
            people.append(toTag(field));
        frame->setText(people);
    } else {
        frame->setText(text);
    }
    return frame;
}

// ---------------------------------------------------------------------------
// ID3v1: Latin-1 in fields of 30 bytes, which old players show as it is.
// Other scripts are written as ICU transliterates them to ASCII.

QString latin1Only(const QString& text)
{
    QString plain;
    for (const uint c : text.toUcs4())
        plain += c <= 0xFF ? QChar(char16_t(c)) : QChar(u'?');
    return plain;
}

// Typographic marks as their plain kin: kept from ICU, which makes German
// low quotes commas.
QString typographic(uint c)
{
    if (c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x2032)
        return QStringLiteral("'");
    if (c == 0x201C || c == 0x201D || c == 0x201E || c == 0x2033)
        return QStringLiteral("\"");
    if (c >= 0x2010 && c <= 0x2015)
        return QStringLiteral("-");
    if (c == 0x2026)
        return QStringLiteral("...");
    return {};
}

QString transliterated(const QList<uint>& points)
{
    // Made when first needed and kept: making it takes milliseconds, Han's
    // table a tenth of a second more. One thread at a time may use it.
    static QMutex mutex;
    static const std::unique_ptr<icu::Transliterator> toAscii = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    icu::UnicodeString text;
    for (const uint c : points)
        text.append(UChar32(c));
    if (toAscii) {
        const QMutexLocker lock(&mutex);
        toAscii->transliterate(text);
    }
    return latin1Only(
        QString(reinterpret_cast<const QChar*>(text.getBuffer()), qsizetype(text.length())));
}

UScriptCode scriptOf(uint c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &status);
    return U_SUCCESS(status) ? script : USCRIPT_UNKNOWN;
}

bool isNeutral(UScriptCode script)
{
    return script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
}

// Latin-1 stays; a run of another script goes to ICU as a whole, so that it
// reads in context, but Han one character at a time: its syllables are words,
// capitalised as names are. A question mark stands where nothing is known,
// damaged bytes go.
TagLib::String forId3v1(const QString& source)
{
    constexpr qsizetype kRoom = 30;
    // Far more than the field holds, without the whole of a long comment.
    const QList<uint> points =
        source.left(8 * kRoom).normalized(QString::NormalizationForm_C).toUcs4();
    QString text;
    UScriptCode last = USCRIPT_LATIN;
    const auto append = [&](const QString& piece, UScriptCode script) {
        // Words of two scripts, and Han's syllables, stand apart; so do words
        // after the ideographic comma and full stop, made plain ones.
        const bool apart = script == USCRIPT_HAN || last == USCRIPT_HAN ||
                           (script != last && script != USCRIPT_LATIN && last != USCRIPT_LATIN);
        if (apart && !text.isEmpty() && !piece.isEmpty() &&
            (text.back().isLetterOrNumber() || text.back() == u',' || text.back() == u'.') &&
            piece.front().isLetterOrNumber())
            text += u' ';
        text += piece;
        last = script;
    };
    const auto own = [](uint c) {
        return c <= 0xFF || c == QChar::ReplacementCharacter || !typographic(c).isEmpty();
    };
    for (qsizetype k = 0; k < points.size() && text.size() < kRoom;) {
        const uint c = points[k];
        if (own(c)) {
            if (c != QChar::ReplacementCharacter)
                append(c <= 0xFF ? QString(QChar(char16_t(c))) : typographic(c), USCRIPT_LATIN);
            ++k;
            continue;
        }
        UScriptCode script = scriptOf(c);
        qsizetype end = k + 1;
        for (; end < points.size() && !own(points[end]); ++end) {
            const UScriptCode next = scriptOf(points[end]);
            if (isNeutral(next))
                continue;
            if (script == USCRIPT_HAN || next == USCRIPT_HAN ||
                (next != script && !isNeutral(script)))
                break;
            script = next;
        }
        QString run = transliterated(points.mid(k, end - k));
        if (script == USCRIPT_HAN && !run.isEmpty())
            run[0] = run[0].toUpper();
        append(run, script);
        k = end;
    }
    text.truncate(kRoom);
    return TagLib::String(text.toLatin1().constData(), TagLib::String::Latin1);
}

TagLib::ByteVector id3v1Of(const Id3Plan& plan)
{
    const auto frameText = [&plan](const char* id) -> QString {
        const PlannedFrame* found = nullptr;
        for (const PlannedFrame& frame : plan.frames) {
            // A comment without a description comes first.
            if (frame.id == id &&
                (!found || (!found->description.isEmpty() && frame.description.isEmpty())))
                found = &frame;
        }
        return found ? joined(found->texts) : QString();
    };
    TagLib::ID3v1::Tag tag;
    tag.setTitle(forId3v1(frameText("TIT2")));
    tag.setArtist(forId3v1(frameText("TPE1")));
    tag.setAlbum(forId3v1(frameText("TALB")));
    tag.setComment(forId3v1(frameText("COMM")));
    tag.setGenre(toTag(frameText("TCON").section(QStringLiteral(" / "), 0, 0)));
    tag.setYear(frameText("TYER").toUInt());
    tag.setTrack(frameText("TRCK").section(u'/', 0, 0).toUInt());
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
    const bool ascii = isAscii(picture.description);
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
QByteArrayView audioOf(QByteArrayView file)
{
    qsizetype begin = media::id3v2Length(media::bytesOf(file), file.size());
    if (begin > file.size())
        begin = 0;
    qsizetype end = file.size();
    if (end - begin >= 128 && file.sliced(end - 128).startsWith("TAG"))
        end -= 128;
    return file.sliced(begin, end - begin);
}

Expected<void> writeTags(const SourceTags& tags, const QString& mp3Path, SaveRecord* record)
{
    const Id3Plan plan = planFor(tags);
    TagLib::ID3v2::Tag full;
    QByteArray ownFrames;
    for (const PlannedFrame& planned : plan.frames) {
        std::unique_ptr<TagLib::ID3v2::Frame> frame = frameOf(planned);
        if (planned.id == "TSST") {
            const TagLib::ByteVector rendered = frame->render();
            ownFrames.append(rendered.data(), int(rendered.size()));
        } else {
            full.addFrame(frame.release());
        }
    }
    const QByteArray frames = framesOf(full.render(TagLib::ID3v2::v3)) + ownFrames;
    const TagLib::ByteVector id3v1 = id3v1Of(plan);

    QList<QByteArray> pictureHeads;
    qint64 tagSize = frames.size() + kPaddingSize;
    for (const TagPicture& picture : tags.pictures) {
        pictureHeads << pictureFrameHead(picture);
        tagSize += pictureHeads.last().size() + picture.data.size();
    }
    if (tagSize > kMaxTagSize)
        return Unexpected{Failure::because(FailureKind::TooLarge,
                                           QString::fromLatin1(TagWriteFailure::TooLarge))};

    const MappedFile source(mp3Path);
    if (!source.isOpen())
        return source.state();
    const QByteArrayView audio = audioOf(source.view());
    // Written beside the result and put in its place only when whole, as every
    // save is; unnamed until then where the drive allows, so a kill leaves nothing.
    const QFileInfo result(mp3Path);
    TemporaryFile target(result.path(), record);
    if (!target.file().isOpen())
        return Unexpected{Failure::of(target.error().system, FileCall::Write)};
    const bool hasTag = !frames.isEmpty() || !tags.pictures.isEmpty();
    Expected<void> written;
    const auto write = [&](QByteArrayView bytes) {
        if (written)
            written = target.file().write(bytes);
    };
    if (hasTag) {
        write(QByteArray(QByteArray("ID3\x03\x00\x00", 6) + syncSafe(tagSize)));
        write(frames);
        for (qsizetype k = 0; k < tags.pictures.size(); ++k) {
            write(pictureHeads[k]);
            write(tags.pictures[k].data);
        }
        write(QByteArray(kPaddingSize, '\0'));
    }
    write(audio);
    write(QByteArrayView(id3v1.data(), qsizetype(id3v1.size())));
    // The tagged file keeps the untagged one's mode; a drive without modes
    // refuses it and the file is no less whole.
    if (const FileStatus before = pathStatus(mp3Path); written && before.exists())
        (void)target.file().setMode(before.mode);
    if (written)
        written = target.replace(result.fileName());
    if (!written)
        return written;
    // What the file system says it holds now must be all of it.
    const qint64 expected = (hasTag ? kId3HeaderSize + tagSize : 0) + audio.size() + id3v1.size();
    const FileStatus saved = pathStatus(mp3Path);
    if (!saved.exists())
        return Unexpected{Failure::of(saved.error)};
    if (saved.size != expected)
        return Unexpected{Failure::because(
            FailureKind::Other,
            QString::fromLatin1(TagWriteFailure::Short).arg(saved.size).arg(expected))};
    return {};
}
} // namespace

extern "C" Q_DECL_EXPORT void velloranReadTags(const QString* path, SourceTags* tags)
{
    SourceTags read;
    std::optional<CommentHeader> header = readCommentHeader(*path);
    if (header)
        parseCommentHeader(*header, read);
    else
        read.lost << QStringLiteral("the tags (the comment header could not be read)");
    header.reset();
    read.lost += planFor(read).lost;
    read.incomplete = !read.lost.isEmpty();
    *tags = std::move(read);
}

extern "C" Q_DECL_EXPORT void velloranWriteTags(const SourceTags* tags, const QString* mp3Path,
                                                SaveRecord* record, Expected<void>* result)
{
    *result = writeTags(*tags, *mp3Path, record);
}
