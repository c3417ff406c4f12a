#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Real audio for end-to-end tests, made on the spot.
namespace AudioFixtures {
// A 44.1 kHz 16-bit stereo sine WAV of the given length.
bool writeWav(const QString& path, double seconds, double frequency = 440.0, quint16 channels = 2);
// An Ogg Vorbis file encoded from such a WAV by the real oggenc.
bool writeOgg(const QString& path, double seconds, double frequency = 440.0, quint16 channels = 2);
// The file's first packet (the codec's identification) begins with `magic`
// instead; the page's checksum is made anew.
bool replaceFirstPacketStart(const QString& path, const QByteArray& magic);
// The file's comment header holds `fields` ("NAME=value", any bytes) instead,
// as tagging programs write it: the pages are laid out anew.
bool replaceComments(const QString& path, const QList<QByteArray>& fields);
// A FLAC picture block of a PNG image (said to be 2×2), as METADATA_BLOCK_PICTURE
// carries it in base64.
QByteArray pictureBlock(const QByteArray& png, const QByteArray& description, quint32 type = 3);
// Only the file's first `count` pages are kept.
bool keepPages(const QString& path, int count);
// Moves every granule position of an Ogg file on by `samples`, as a recording
// cut from a live stream has them; the pages' checksums are made anew.
bool shiftGranules(const QString& path, qint64 samples);
// Ogg data of unusual layout, made from real files' bytes. The pages of
// `ogg` in order, and one page made anew around the given packets, each of
// which must end on it; its checksum is right.
QList<QByteArray> oggPages(const QByteArray& ogg);
QByteArray oggPage(quint8 flags, qint64 granule, quint32 serial, quint32 sequence,
                   const QList<QByteArray>& packets);
// Every page of `ogg` moved to stream `serial`, checksums made anew.
QByteArray withSerial(const QByteArray& ogg, quint32 serial);
// Page `index` (negative: from the end) with the granule position and the
// byte at `offset` in its body set; checksum made anew.
QByteArray withPageChanged(const QByteArray& ogg, int index, qint64 granule, int offset = -1,
                           char value = 0);
// The granule position of the file's last page.
qint64 lastGranule(const QByteArray& ogg);
// Length of what the real oggdec decodes from the file; negative when it fails.
double oggDecodedDuration(const QString& path);
// Length in seconds of a PCM WAV file, from its header; negative when unreadable.
double wavDuration(const QString& path);
// Length of an MP3 decoded by the real lame; negative when it does not decode.
double mp3Duration(const QString& path);
} // namespace AudioFixtures
