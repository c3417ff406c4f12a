// The tag carrier, loaded by the run when it first meets tags: TagLib then
// costs the program's start nothing.
#include "logic/engine/Tags.h"

#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

using namespace velloran;

namespace {
// Through UTF-8: TagLib keeps text as UTF-16 units, which a wide string on
// Linux (UTF-32) would cut short of characters beyond the first plane.
QString fromTag(const TagLib::String& text)
{
    return QString::fromUtf8(text.toCString(true));
}

TagLib::String toTag(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QByteArray fromBytes(const TagLib::ByteVector& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

TagLib::ByteVector toBytes(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

TagLib::String::Type encodingFor(const QStringList& values)
{
    for (const QString& value : values) {
        if (!isAscii(value))
            return TagLib::String::UTF16;
    }
    return TagLib::String::Latin1;
}

// ID3v2.3 has no list of values in one frame: every value is kept, one after
// the other.
QString joined(const QStringList& values)
{
    return values.join(QStringLiteral(" / "));
}

// The frames of the usual fields. Every other field becomes a user text frame
// named after it.
const char* textFrameFor(const QString& field)
{
    struct Entry
    {
        const char* field;
        const char* frame;
    };
    static constexpr Entry kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"},     {"ALBUM", "TALB"},    {"ALBUMARTIST", "TPE2"},
        {"DATE", "TDRC"},  {"GENRE", "TCON"},      {"COMPOSER", "TCOM"}, {"CONDUCTOR", "TPE3"},
        {"ISRC", "TSRC"},  {"COPYRIGHT", "TCOP"},  {"BPM", "TBPM"},      {"ORGANIZATION", "TPUB"},
        {"LABEL", "TPUB"}, {"ENCODED-BY", "TENC"}, {"VERSION", "TIT3"},
    };
    for (const Entry& entry : kFrames) {
        if (field == QLatin1String(entry.field))
            return entry.frame;
    }
    return nullptr;
}

// The names other programs give the MusicBrainz identifiers in ID3.
QString musicBrainzName(const QString& field)
{
    static const QList<QPair<QString, QString>> kNames = {
        {QStringLiteral("MUSICBRAINZ_ARTISTID"), QStringLiteral("MusicBrainz Artist Id")},
        {QStringLiteral("MUSICBRAINZ_ALBUMID"), QStringLiteral("MusicBrainz Album Id")},
        {QStringLiteral("MUSICBRAINZ_ALBUMARTISTID"),
         QStringLiteral("MusicBrainz Album Artist Id")},
        {QStringLiteral("MUSICBRAINZ_RELEASEGROUPID"),
         QStringLiteral("MusicBrainz Release Group Id")},
        {QStringLiteral("MUSICBRAINZ_WORKID"), QStringLiteral("MusicBrainz Work Id")},
        {QStringLiteral("MUSICBRAINZ_RELEASETRACKID"),
         QStringLiteral("MusicBrainz Release Track Id")},
        {QStringLiteral("MUSICBRAINZ_TRMID"), QStringLiteral("MusicBrainz TRM Id")},
        {QStringLiteral("MUSICBRAINZ_DISCID"), QStringLiteral("MusicBrainz Disc Id")},
    };
    for (const auto& [field_, name] : kNames) {
        if (field == field_)
            return name;
    }
    return {};
}

void addText(TagLib::ID3v2::Tag& tag, const char* id, const QStringList& values)
{
    auto* frame =
        new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id), encodingFor(values));
    frame->setText(toTag(joined(values)));
    tag.addFrame(frame);
}

void addUserText(TagLib::ID3v2::Tag& tag, const QString& name, const QStringList& values)
{
    const QStringList all = QStringList(name) + values;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(encodingFor(all));
    frame->setDescription(toTag(name));
    frame->setText(toTag(joined(values)));
    tag.addFrame(frame);
}

QStringList valuesOf(const SourceTags& tags, const char* field)
{
    for (const auto& [name, values] : tags.fields) {
        if (name == QLatin1String(field))
            return values;
    }
    return {};
}

// A total under either of the names programs write it with.
QStringList totalOf(const SourceTags& tags, const char* field, const char* otherName)
{
    const QStringList total = valuesOf(tags, field);
    return total.isEmpty() ? valuesOf(tags, otherName) : total;
}

// "n/N" from a number and its total, either of them possibly missing.
QString numberOfTotal(const QStringList& numbers, const QStringList& totals)
{
    const QString number = numbers.value(0);
    const QString total = totals.value(0);
    if (number.contains(u'/') || total.isEmpty())
        return number;
    return number + u'/' + total;
}

SourceTags readTags(const QString& path)
{
    SourceTags tags;
    TagLib::Ogg::Vorbis::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.tag()) {
        tags.incomplete = true;
        return tags;
    }
    TagLib::Ogg::XiphComment* comment = file.tag();
    const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QStringList values;
        for (const TagLib::String& value : it->second)
            values << fromTag(value);
        tags.fields.append({fromTag(it->first).toUpper(), values});
    }
    const TagLib::List<TagLib::FLAC::Picture*> pictures = comment->pictureList();
    for (const TagLib::FLAC::Picture* picture : pictures)
        tags.pictures.append({fromBytes(picture->data()), fromTag(picture->mimeType()),
                              int(picture->type()), fromTag(picture->description())});
    // TagLib leaves out a picture block it cannot decode: count them in the
    // comment header itself.
    const QByteArray header = fromBytes(file.packet(1));
    if (header.count("METADATA_BLOCK_PICTURE=") > pictures.size())
        tags.incomplete = true;
    // The older way: a bare image in COVERART, its type in COVERARTMIME.
    const QStringList covers = valuesOf(tags, "COVERART");
    if (!covers.isEmpty()) {
        const QString mime = valuesOf(tags, "COVERARTMIME").value(0, QStringLiteral("image/jpeg"));
        for (const QString& cover : covers) {
            const auto decoded = QByteArray::fromBase64Encoding(
                cover.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                tags.pictures.append({*decoded, mime, 3, QString()});
            else
                tags.incomplete = true;
        }
        tags.fields.removeIf([](const auto& field) {
            return field.first == u"COVERART" || field.first == u"COVERARTMIME";
        });
    }
    return tags;
}

bool writeTags(const SourceTags& tags, const QString& mp3Path)
{
    TagLib::MPEG::File file(QFile::encodeName(mp3Path).constData(), false);
    if (!file.isValid())
        return false;
    TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
    for (const auto& [name, values] : tags.fields) {
        if (name == u"TRACKNUMBER") {
            addText(tag, "TRCK",
                    {numberOfTotal(values, totalOf(tags, "TRACKTOTAL", "TOTALTRACKS"))});
        } else if (name == u"DISCNUMBER") {
            addText(tag, "TPOS", {numberOfTotal(values, totalOf(tags, "DISCTOTAL", "TOTALDISCS"))});
        } else if ((name == u"TRACKTOTAL" || name == u"TOTALTRACKS") &&
                   !valuesOf(tags, "TRACKNUMBER").isEmpty()) {
            continue;
        } else if ((name == u"DISCTOTAL" || name == u"TOTALDISCS") &&
                   !valuesOf(tags, "DISCNUMBER").isEmpty()) {
            continue;
        } else if (name == u"COMMENT" || name == u"DESCRIPTION") {
            auto* frame = new TagLib::ID3v2::CommentsFrame(encodingFor(values));
            frame->setLanguage("eng");
            frame->setText(toTag(joined(values)));
            if (name == u"DESCRIPTION")
                frame->setDescription(toTag(QStringLiteral("DESCRIPTION")));
            tag.addFrame(frame);
        } else if (name == u"LYRICS" || name == u"UNSYNCEDLYRICS") {
            auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(encodingFor(values));
            frame->setLanguage("eng");
            frame->setText(toTag(joined(values)));
            tag.addFrame(frame);
        } else if (name == u"MUSICBRAINZ_TRACKID") {
            tag.addFrame(new TagLib::ID3v2::UniqueFileIdentifierFrame(
                "http://musicbrainz.org", toBytes(values.value(0).toUtf8())));
        } else if (const char* id = textFrameFor(name)) {
            addText(tag, id, values);
        } else if (const QString brainz = musicBrainzName(name); !brainz.isEmpty()) {
            addUserText(tag, brainz, values);
        } else {
            addUserText(tag, name, values);
        }
    }
    for (const TagPicture& picture : tags.pictures) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setPicture(toBytes(picture.data));
        frame->setMimeType(toTag(picture.mimeType));
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(picture.type));
        frame->setDescription(toTag(picture.description));
        frame->setTextEncoding(encodingFor({picture.description}));
        tag.addFrame(frame);
    }
    return file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2,
                     TagLib::File::StripOthers, TagLib::ID3v2::v3, TagLib::File::Duplicate);
}
} // namespace

extern "C" Q_DECL_EXPORT void velloranReadTags(const QString* path, SourceTags* tags)
{
    *tags = readTags(*path);
}

extern "C" Q_DECL_EXPORT bool velloranWriteTags(const SourceTags* tags, const QString* mp3Path)
{
    return writeTags(*tags, *mp3Path);
}
