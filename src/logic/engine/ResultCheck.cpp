#include "logic/engine/ResultCheck.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>

using namespace velloran;

namespace {
quint32 le32(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

qint64 le64(const char* p)
{
    return qint64(quint64(le32(p)) | quint64(le32(p + 4)) << 32);
}

struct FrameHeader
{
    int length = 0;
    int samples = 0;
    int sampleRate = 0;
};

// MPEG audio layer III frame header at p (4 bytes), or length 0.
FrameHeader parseFrame(const unsigned char* p)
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
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (p[2] >> 1) & 1;
    return {samples / 8 * bitrate / rate + padding, samples, rate};
}

// The bytes an ID3v2 tag at h (its 10-byte header) takes, footer included;
// 0 when there is none.
qint64 id3v2Length(const unsigned char* h, qint64 available)
{
    if (available < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return 0;
    const qint64 size =
        (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    const bool footer = h[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

// One logical stream of an Ogg file, as far as its pages tell.
struct OggStream
{
    quint32 rate = 0;
    int shortBlock = 0;
    int longBlock = 0;
    // Granule positions of the first and the last page that end audio.
    qint64 first = -1;
    qint64 last = -1;
    // Packets the first audio page completes.
    int firstPagePackets = 0;
};

constexpr qint64 kNoGranule = -1;

// Samples a stream certainly plays. A packet yields at most half a long block,
// so a first audio page whose granule position is within what its packets can
// hold belongs to a stream that starts at 0, as encoders write them. A larger
// one (a recording cut from a live stream) starts later; since every packet
// after the first yields at least half a short block, its audio starts no
// later than that granule position less that much.
std::optional<qint64> certainSamples(const OggStream& stream)
{
    if (stream.rate == 0 || stream.first < 0 || stream.last < stream.first)
        return std::nullopt;
    if (stream.first <= qint64(stream.firstPagePackets) * (stream.longBlock / 2))
        return stream.last;
    const qint64 leastOnFirstPage =
        qint64(std::max(0, stream.firstPagePackets - 1)) * (stream.shortBlock / 2);
    return stream.last - (stream.first - leastOnFirstPage);
}

// The codec a stream's first packet names.
OggCodec codecOf(const QByteArray& packet)
{
    if (packet.startsWith("\x01vorbis"))
        return OggCodec::Vorbis;
    if (packet.startsWith("OpusHead"))
        return OggCodec::Opus;
    if (packet.startsWith("\x7f"
                          "FLAC"))
        return OggCodec::Flac;
    if (packet.startsWith("Speex   "))
        return OggCodec::Speex;
    return OggCodec::Other;
}

// Where the first page starts: 0, or past an ID3v2 tag.
qint64 firstPageOffset(QFile& file)
{
    const QByteArray head = file.read(10);
    return id3v2Length(reinterpret_cast<const unsigned char*>(head.constData()), head.size());
}
} // namespace

OggVorbisProbe velloran::probeOggVorbis(const QString& path)
{
    OggVorbisProbe probe;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return probe;
    const qint64 size = file.size();
    probe.bytes = size;
    qint64 at = firstPageOffset(file);
    QHash<quint32, OggStream> streams;
    QList<quint32> order;
    bool foreign = false;
    bool broken = false;
    while (at < size) {
        if (!file.seek(at)) {
            broken = true;
            break;
        }
        const QByteArray header = file.read(27);
        if (header.size() < 27) {
            probe.truncated = true;
            break;
        }
        if (!header.startsWith("OggS") || header[4] != 0) {
            broken = true;
            break;
        }
        const auto segmentCount = quint8(header[26]);
        const QByteArray lacing = file.read(segmentCount);
        if (lacing.size() < segmentCount) {
            probe.truncated = true;
            break;
        }
        qint64 bodySize = 0;
        int packets = 0;
        for (const char value : lacing) {
            bodySize += quint8(value);
            if (quint8(value) < 255)
                ++packets;
        }
        const qint64 granule = le64(header.constData() + 6);
        const quint32 serial = le32(header.constData() + 14);
        const bool beginsStream = header[5] & 0x02;
        if (beginsStream) {
            const QByteArray id = file.read(std::min<qint64>(bodySize, 30));
            OggStream stream;
            const OggCodec codec = codecOf(id);
            if (probe.codec == OggCodec::NotOgg || probe.codec == OggCodec::Vorbis)
                probe.codec = codec;
            if (codec == OggCodec::Vorbis && id.size() >= 29) {
                probe.channels = std::max(probe.channels, int(quint8(id[11])));
                stream.rate = le32(id.constData() + 12);
                stream.shortBlock = 1 << (quint8(id[28]) & 0x0F);
                stream.longBlock = 1 << (quint8(id[28]) >> 4);
            } else {
                foreign = true;
            }
            streams.insert(serial, stream);
            order << serial;
        } else if (!streams.contains(serial)) {
            broken = true; // a page of a stream that never began
            break;
        }
        if (at + 27 + segmentCount + bodySize > size)
            probe.truncated = true;
        OggStream& stream = streams[serial];
        if (granule != kNoGranule && granule > 0) {
            if (stream.first < 0) {
                stream.first = granule;
                stream.firstPagePackets = packets;
            }
            stream.last = granule;
            probe.hasAudio = probe.hasAudio || stream.rate > 0;
        }
        at += 27 + segmentCount + bodySize;
    }
    probe.isVorbis = !order.isEmpty() && !foreign;
    if (!probe.isVorbis || broken)
        return probe;
    double seconds = 0;
    for (const quint32 serial : std::as_const(order)) {
        const OggStream& stream = streams[serial];
        const std::optional<qint64> samples = certainSamples(stream);
        if (!samples)
            return probe;
        seconds += double(*samples) / stream.rate;
    }
    probe.certainSeconds = seconds;
    return probe;
}

std::optional<double> velloran::oggVorbisDuration(const QString& path)
{
    return probeOggVorbis(path).certainSeconds;
}

std::optional<double> velloran::mp3Duration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = id3v2Length(data, size);
    double seconds = 0;
    bool first = true;
    while (at + 4 <= size) {
        const FrameHeader frame = parseFrame(data + at);
        if (frame.length < 4) {
            ++at; // resynchronise
            continue;
        }
        // The encoder's information frame holds no audio.
        bool information = false;
        if (first) {
            const QByteArray start = bytes.mid(at, std::min<qsizetype>(frame.length, 64));
            information = start.contains("Xing") || start.contains("Info");
            first = false;
        }
        if (!information)
            seconds += double(frame.samples) / frame.sampleRate;
        at += frame.length;
    }
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

bool velloran::resultIsComplete(std::optional<double> sourceSeconds,
                                std::optional<double> resultSeconds)
{
    if (!resultSeconds)
        return false;
    if (!sourceSeconds)
        return true;
    // The encoder adds a few frames of delay and padding; losing more than a
    // quarter second (or 2 %) means the result was cut short.
    const double tolerance = std::max(0.25, 0.02 * *sourceSeconds);
    return *resultSeconds >= *sourceSeconds - tolerance;
}
