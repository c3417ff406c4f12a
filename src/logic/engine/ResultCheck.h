#pragma once

#include <QString>

#include <optional>

namespace velloran {

// The tools' exit codes never reach the run, and a failed decode still leaves
// an empty wave file that the encoder turns into a short silent MP3. So a
// result counts only when its source is Ogg Vorbis and the result is not
// certainly cut short: it holds audio, and when the source's playing time is
// known for sure, about as much as that.

// What an Ogg file's first stream carries.
enum class OggCodec
{
    NotOgg,
    Vorbis,
    Opus,
    Flac,
    Speex,
    Other,
};

// What the pages of an Ogg file tell of it, without decoding it.
struct OggVorbisProbe
{
    OggCodec codec = OggCodec::NotOgg;
    // The file's size; -1 when it could not be read.
    qint64 bytes = -1;
    // The most channels a Vorbis stream has.
    int channels = 0;
    // A Vorbis stream has an audio page.
    bool hasAudio = false;
    // Every logical stream is Ogg Vorbis (an identification header was read).
    bool isVorbis = false;
    // The playing time, when every stream's first and last granule positions
    // were read; a stream that does not start at 0 counts from its first audio
    // page on, so this never exceeds the real time. Nothing when unknown.
    std::optional<double> certainSeconds;
    // The file ends inside a page: the stream was cut off.
    bool truncated = false;
};

// Reads the page headers of a file; an ID3v2 tag in front is skipped, chained
// streams (files joined end to end) add up.
OggVorbisProbe probeOggVorbis(const QString& path);
// Playing time of an Ogg Vorbis file when known for sure.
std::optional<double> oggVorbisDuration(const QString& path);
// Playing time of an MP3 file, from its frame headers.
std::optional<double> mp3Duration(const QString& path);
// False when the result holds no audio, or is shorter than a source of known
// length beyond the encoder's padding.
bool resultIsComplete(std::optional<double> sourceSeconds, std::optional<double> resultSeconds);

} // namespace velloran
