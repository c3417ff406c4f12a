#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velloran {

class SaveRecord;

// An attached picture as a Vorbis comment carries it.
struct TagPicture
{
    QByteArray data;
    QString mimeType;
    int type = 3; // front cover
    QString description;
};

// The tags of an Ogg Vorbis file: every comment field with all its values, in
// the file's order, and every picture.
struct SourceTags
{
    QList<QPair<QString, QStringList>> fields; // names in upper case
    QList<TagPicture> pictures;
    // Each value that will not reach the MP3 whole, named with its field and
    // value (or picture) and why, as the run's closing message shows it: a
    // damaged comment header, field or picture, a value cut by a NUL byte, a
    // second track number or date that ID3 has no room for.
    QStringList lost;
    bool incomplete = false; // something is lost

    bool isEmpty() const { return fields.isEmpty() && pictures.isEmpty(); }
};

// Both go through the tag carrier "libvelloran-tags" in `moduleFolder` (the
// interpreter's), loaded when first needed. Without it nothing is read, and
// the tags count as incomplete.
SourceTags readOggVorbisTags(const QString& path, const QString& moduleFolder);

// Why tags could not be written, beside the file system's own words.
namespace TagWriteFailure {
inline constexpr auto NoModule = "The tag module libvelloran-tags could not be loaded.";
inline constexpr auto TooLarge = "The pictures are too large for an ID3v2.3 tag.";
inline constexpr auto Short = "The file holds %1 bytes instead of %2.";
} // namespace TagWriteFailure

// Writes the tags into the MP3 as ID3v2.3 (text in UTF-16 where it is not
// plain ASCII), in the frames MusicBrainz Picard gives the fields, which
// taggers and players look for, and as ID3v1.1 in Latin-1, other scripts
// transliterated. The MP3 is replaced only by a complete copy; the reason
// when it could not be written. A named temporary file goes in `record`
// first, so that what a kill leaves is removed later.
Expected<void> writeMp3Tags(const SourceTags& tags, const QString& mp3Path,
                            const QString& moduleFolder, SaveRecord* record = nullptr);

} // namespace velloran
