#pragma once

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
// Only the file's first `count` pages are kept.
bool keepPages(const QString& path, int count);
// Moves every granule position of an Ogg file on by `samples`, as a recording
// cut from a live stream has them; the pages' checksums are made anew.
bool shiftGranules(const QString& path, qint64 samples);
// Length in seconds of a PCM WAV file, from its header; negative when unreadable.
double wavDuration(const QString& path);
// Length of an MP3 decoded by the real lame; negative when it does not decode.
double mp3Duration(const QString& path);
} // namespace AudioFixtures
