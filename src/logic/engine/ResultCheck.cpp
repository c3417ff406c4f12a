#include "logic/engine/ResultCheck.h"

#include "logic/engine/MediaFormats.h"
#include "platform/MappedFile.h"

#include <QList>

#include <algorithm>
#include <array>
#include <string_view>

using namespace velloran;
using namespace velloran::media;

namespace {
// The codec a stream's first packet names.
OggCodec codecOf(QByteArrayView packet)
{
    const auto startsWith = [&](std::string_view magic) {
        return packet.size() >= qsizetype(magic.size()) &&
               std::string_view(packet.data(), magic.size()) == magic;
    };
    if (startsWith(std::string_view("\x01vorbis", 7)))
        return OggCodec::Vorbis;
    if (startsWith("OpusHead"))
        return OggCodec::Opus;
    if (startsWith("\x7f"
                   "FLAC"))
        return OggCodec::Flac;
    if (startsWith("Speex   "))
        return OggCodec::Speex;
    return OggCodec::Other;
}

// The Vorbis stream of one link, as far as its pages tell.
struct VorbisLink
{
    bool hasStream = false;
    quint32 serial = 0;
    quint32 rate = 0;
    int channels = 0;
    int shortBlock = 0;
    int longBlock = 0;
    // Granule positions of the first and the last page that end audio.
    qint64 first = -1;
    qint64 last = -1;
    // Packets the first audio page completes.
    int firstPagePackets = 0;
};

// Reads a Vorbis identification header into `link`; false where the decoder
// refuses it.
bool readIdentification(QByteArrayView packet, VorbisLink& link)
{
    if (packet.size() < 30)
        return false;
    const uchar* id = bytesOf(packet);
    const int shortNibble = id[28] & 0x0F;
    const int longNibble = id[28] >> 4;
    link.channels = id[11];
    link.rate = le32(id + 12);
    // Blocks of 64 to 8192 samples, the short no longer than the long.
    if (le32(id + 7) != 0 || link.channels < 1 || link.rate < 1 || shortNibble < 6 ||
        longNibble > 13 || shortNibble > longNibble || (id[29] & 1) == 0)
        return false;
    link.shortBlock = 1 << shortNibble;
    link.longBlock = 1 << longNibble;
    return true;
}

// Samples a link's Vorbis stream certainly plays. A packet yields at most half
// a long block, so a first audio page whose granule position is within what
// its packets can hold belongs to a stream that starts at 0, as encoders write
// them. A larger one (a recording cut from a live stream) starts later; since
// every packet after the first yields at least half a short block, its audio
// starts no later than that granule position less that much. Every operand is
// at least 0 and small or a granule position, so nothing overflows.
bool startsAtZero(const VorbisLink& link)
{
    return link.first < 0 || link.first <= qint64(link.firstPagePackets) * (link.longBlock / 2);
}

std::optional<double> certainSamples(const VorbisLink& link)
{
    if (link.first < 0)
        return 0.0; // headers only
    if (link.last < link.first)
        return std::nullopt;
    if (startsAtZero(link))
        return double(link.last);
    const qint64 leastOnFirstPage =
        qint64(std::max(0, link.firstPagePackets - 1)) * (link.shortBlock / 2);
    return double(link.last - link.first) + double(leastOnFirstPage);
}

// --- MP3 frames

struct FrameHeader
{
    int length = 0;
    int samples = 0;
    int sampleRate = 0;
    // Where the side information ends: an information frame's tag starts there.
    int sideInfoEnd = 0;
};

// MPEG audio layer III frame header at p (4 bytes), or length 0.
FrameHeader parseFrame(const uchar* p)
{
    static constexpr int kBitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return {};
    const int version = (p[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (p[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};
    const bool mpeg1 = version == 3;
    const bool mono = (p[3] >> 6) == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (p[2] >> 1) & 1;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return {samples / 8 * bitrate / rate + padding, samples, rate, 4 + sideInfo};
}

// The encoder's information frame: it holds no audio, and its tag may tell
// how many samples of delay and padding the encoder added.
struct InformationFrame
{
    bool present = false;
    int trimmed = 0;
};

InformationFrame informationFrame(const uchar* frame, const FrameHeader& header)
{
    const std::string_view text(reinterpret_cast<const char*>(frame), size_t(header.length));
    const size_t at = size_t(header.sideInfoEnd);
    if (text.size() < at + 8)
        return {};
    const std::string_view magic = text.substr(at, 4);
    if (magic != "Xing" && magic != "Info")
        return {};
    const quint32 flags = be32(frame + at + 4);
    size_t tag = at + 8;
    tag += (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // The encoder's name, then its settings; delay and padding are two
    // 12-bit numbers 21 bytes on.
    if (text.size() < tag + 24 || text.substr(tag, 1) != "L")
        return {true, 0};
    const uchar* d = frame + tag + 21;
    return {true, (d[0] << 4 | d[1] >> 4) + ((d[1] & 0x0F) << 8 | d[2])};
}
} // namespace

OggVorbisProbe velloran::probeOggVorbis(const QString& path)
{
    const MappedFile file(path);
    if (!file.isOpen())
        return {};
    return probeOggVorbisData(file.view());
}

OggVorbisProbe velloran::probeOggVorbisData(QByteArrayView bytes)
{
    OggVorbisProbe probe;
    probe.bytes = bytes.size();
    OggPageReader pages(bytes);
    QList<VorbisLink> links;
    bool refused = false;
    // The last page began a stream: a link's streams all begin before any of
    // them goes on, so a beginning after that is a new link, whatever its
    // serial number.
    bool beginning = false;
    while (const std::optional<OggPage> page = pages.next()) {
        if (page->beginsStream) {
            if (!beginning)
                links.append(VorbisLink{});
            beginning = true;
            VorbisLink& link = links.last();
            // Other streams beside the link's Vorbis stream (a skeleton, a
            // video) are not heard.
            if (link.hasStream)
                continue;
            const OggCodec codec = codecOf(page->firstPacket);
            if (links.size() == 1 && (probe.codec == OggCodec::NotOgg || codec == OggCodec::Vorbis))
                probe.codec = codec;
            if (codec != OggCodec::Vorbis)
                continue;
            link.hasStream = readIdentification(page->firstPacket, link);
            link.serial = page->serial;
            refused = refused || !link.hasStream;
            probe.channels = std::max(probe.channels, link.channels);
            continue;
        }
        beginning = false;
        // The decoder opens a file only at the beginning of a stream.
        if (links.isEmpty()) {
            probe.codec = OggCodec::Other;
            refused = true;
            break;
        }
        VorbisLink& link = links.last();
        if (!link.hasStream || page->serial != link.serial || page->granule <= 0)
            continue;
        if (link.first < 0) {
            link.first = page->granule;
            link.firstPagePackets = page->packetsEnded;
        }
        link.last = page->granule;
        probe.hasAudio = true;
    }
    probe.truncated = pages.cut();
    probe.isVorbis = !links.isEmpty() && !refused &&
                     std::all_of(links.cbegin(), links.cend(),
                                 [](const VorbisLink& link) { return link.hasStream; });
    if (!probe.isVorbis)
        return probe;
    // 16-bit samples after a 44-byte header.
    constexpr qint64 kWaveHeader = 44;
    double seconds = 0;
    double waveBytes = kWaveHeader;
    bool exact = true;
    for (const VorbisLink& link : std::as_const(links)) {
        const std::optional<double> samples = certainSamples(link);
        if (!samples)
            return probe;
        exact = exact && startsAtZero(link);
        seconds += *samples / link.rate;
        waveBytes += *samples * link.channels * 2;
    }
    probe.certainSeconds = seconds;
    probe.exactSeconds = exact;
    probe.waveBytes = qint64(std::min(waveBytes, 1e18));
    return probe;
}

std::optional<double> velloran::mp3Duration(const QString& path)
{
    const MappedFile file(path);
    return mp3DurationOf(file.view());
}

std::optional<double> velloran::mp3DurationOf(QByteArrayView bytes)
{
    const uchar* data = bytesOf(bytes);
    qsizetype size = bytes.size();
    // An ID3v1 tag at the end is no frame.
    if (size >= 128 && std::string_view(bytes.data() + size - 128, 3) == "TAG")
        size -= 128;
    qsizetype at = 0;
    for (qsizetype tag = 0; at < size && (tag = id3v2Length(data + at, size - at)) > 0;)
        at += tag;
    double seconds = 0;
    bool first = true;
    while (at + 4 <= size) {
        const FrameHeader frame = parseFrame(data + at);
        if (frame.length < 4) {
            ++at; // resynchronise
            continue;
        }
        if (first) {
            first = false;
            const FrameHeader whole = {int(std::min<qsizetype>(frame.length, size - at)),
                                       frame.samples, frame.sampleRate, frame.sideInfoEnd};
            const InformationFrame information = informationFrame(data + at, whole);
            if (information.present) {
                seconds -= double(information.trimmed) / frame.sampleRate;
                at += frame.length;
                continue;
            }
        }
        seconds += double(frame.samples) / frame.sampleRate;
        at += frame.length;
    }
    // Half a sample of rounding aside, nothing is left when the encoder had
    // only its own delay and padding to write.
    return seconds > 1e-5 ? std::optional<double>(seconds) : std::nullopt;
}

ResultJudgement velloran::judgeResult(std::optional<double> sourceSeconds,
                                      std::optional<double> resultSeconds, bool sourceExact)
{
    if (!resultSeconds || !(*resultSeconds > 0))
        return {};
    // With the encoder's delay and padding taken off, a whole result is as
    // long as its source to the sample (or longer, when the encoder resampled);
    // more than a frame or two missing is music cut off at the end.
    if (sourceSeconds) {
        constexpr double kTolerance = 0.05;
        if (*resultSeconds < *sourceSeconds - kTolerance)
            return {ResultVerdict::Short, *resultSeconds, sourceSeconds};
        // Resampling pads to whole frames at most: a twentieth more, and a
        // quarter of a second, is far beyond it.
        constexpr double kLongerBy = 0.05;
        constexpr double kLongerAtLeast = 0.25;
        if (sourceExact && *resultSeconds > *sourceSeconds * (1 + kLongerBy) + kLongerAtLeast)
            return {ResultVerdict::Long, *resultSeconds, sourceSeconds};
    }
    return {ResultVerdict::Complete, *resultSeconds, sourceSeconds};
}
