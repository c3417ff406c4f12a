#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velloran {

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
    // Something was there that could not be read: a damaged comment header,
    // a picture that does not decode.
    bool incomplete = false;

    bool isEmpty() const { return fields.isEmpty() && pictures.isEmpty(); }
};

// Both go through the tag carrier "libvelloran-tags" in `moduleFolder` (the
// interpreter's), loaded when first needed. Without it nothing is read, and
// the tags count as incomplete.
SourceTags readOggVorbisTags(const QString& path, const QString& moduleFolder);

// Writes the tags into the MP3 as ID3v2.3 (text in UTF-16 where it is not
// plain ASCII) and ID3v1.1. False when the file could not be written.
bool writeMp3Tags(const SourceTags& tags, const QString& mp3Path, const QString& moduleFolder);

} // namespace velloran
