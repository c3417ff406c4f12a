#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velloran {

// The tools' exit codes never reach the run, and a failed decode still leaves
// an empty wave file that the encoder turns into a silent MP3 of one frame. So
// a result counts only when its source is Ogg Vorbis the decoder can open and
// the result holds audio; one that holds less than the source promises is
// kept, and said to be short.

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

// What the pages of an Ogg file tell of it, read as the decoder finds them:
// bytes before a page and after the last are skipped, a page whose checksum
// is wrong is passed over, links joined end to end add up whatever their
// serial numbers, and only the Vorbis stream of each link is heard.
struct OggVorbisProbe
{
    // The codec of the first link's Vorbis stream, or else of its first stream.
    OggCodec codec = OggCodec::NotOgg;
    // The file's size; -1 when it could not be read.
    qint64 bytes = -1;
    // The most channels a Vorbis stream has.
    int channels = 0;
    // A Vorbis stream has an audio page.
    bool hasAudio = false;
    // The decoder can open it: every link carries a Vorbis stream with a
    // valid identification header.
    bool isVorbis = false;
    // The playing time up to the last whole page, when the granule positions
    // tell it; a stream that does not start at 0 counts from its first audio
    // page on, so this never exceeds what the decoder gives. Nothing when
    // unknown.
    std::optional<double> certainSeconds;
    // certainSeconds is the whole playing time, not only what is certain:
    // every stream starts at 0, as encoders write them.
    bool exactSeconds = false;
    // What the decoder's wave of that much audio takes, header included:
    // known together with certainSeconds.
    std::optional<qint64> waveBytes;
    // The file ends inside a page: the stream was cut off there.
    bool truncated = false;
};

OggVorbisProbe probeOggVorbis(const QString& path);
OggVorbisProbe probeOggVorbisData(QByteArrayView bytes);
// Playing time of an MP3 file, from its frame headers and the encoder's
// delay and padding; nothing when it holds no audio.
std::optional<double> mp3Duration(const QString& path);
std::optional<double> mp3DurationOf(QByteArrayView bytes);

enum class ResultVerdict
{
    Complete,
    // Saved all the same: audio is never thrown away; but doubtful, so never
    // over an earlier file.
    Short,
    // Clearly longer than its source (resampling keeps the length): a tool
    // that read or wrote wrong data, doubtful as a short one.
    Long,
    NoAudio,
};

struct ResultJudgement
{
    ResultVerdict verdict = ResultVerdict::NoAudio;
    double resultSeconds = 0;
    // Known whenever the verdict is Short or Long.
    std::optional<double> sourceSeconds;
};

// Short when the result holds less than a source of known length beyond the
// encoder's rounding, Long when it holds clearly more than a source whose
// length is exact; a source of unknown length takes any result with audio.
ResultJudgement judgeResult(std::optional<double> sourceSeconds,
                            std::optional<double> resultSeconds, bool sourceExact = true);

} // namespace velloran
