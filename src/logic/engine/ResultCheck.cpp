#include "logic/engine/ResultCheck.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <array>
#include <string_view>

using namespace velloran;

namespace {
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Negative when the page completes no packet (-1) or the field is nonsense.
qint64 le64(const uchar* p)
{
    return qint64(quint64(le32(p)) | quint64(le32(p + 4)) << 32);
}

const uchar* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const uchar*>(view.data());
}

// A file's bytes, mapped when it can be, read otherwise.
class FileBytes
{
public:
    explicit FileBytes(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_open = true;
        const qint64 size = m_file.size();
        if (size > 0) {
            if (const uchar* mapped = m_file.map(0, size))
                m_view = QByteArrayView(mapped, size);
        }
        if (m_view.size() != size) {
            m_copy = m_file.readAll();
            m_view = m_copy;
        }
    }
    bool isOpen() const { return m_open; }
    QByteArrayView view() const { return m_view; }

private:
    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_view;
    bool m_open = false;
};

// --- Ogg pages

// The page checksum: CRC-32, polynomial 0x04c11db7, not reflected.
quint32 oggCrc(quint32 crc, const uchar* data, qsizetype size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (qsizetype i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[i]];
    return crc;
}

struct OggPage
{
    bool beginsStream = false;
    qint64 granule = -1;
    quint32 serial = 0;
    // Packets that end on this page.
    int packetsEnded = 0;
    // The body up to the end of the first packet that starts on it.
    QByteArrayView firstPacket;
};

// The pages in the order the decoder's sync finds them: from a capture
// pattern on, with the whole page there and its checksum right; anything
// else is skipped a byte at a time.
class OggPageReader
{
public:
    explicit OggPageReader(QByteArrayView data) : m_data(data) {}

    // Nothing at the end; cut() tells whether the data ended inside a page.
    std::optional<OggPage> next();
    bool cut() const { return m_cut; }

private:
    QByteArrayView m_data;
    qsizetype m_at = 0;
    bool m_cut = false;
};

std::optional<OggPage> OggPageReader::next()
{
    const std::string_view text(m_data.data(), size_t(m_data.size()));
    while (m_at < m_data.size()) {
        const size_t found = text.find("OggS", size_t(m_at));
        if (found == std::string_view::npos) {
            m_at = m_data.size();
            break;
        }
        const auto at = qsizetype(found);
        const qsizetype left = m_data.size() - at;
        const uchar* page = bytesOf(m_data) + at;
        // The sync waits for the rest of a page; at the end of the file it
        // never comes.
        if (left < 27 || left < 27 + page[26]) {
            m_cut = true;
            break;
        }
        const int segments = page[26];
        qsizetype bodySize = 0;
        int packetsEnded = 0;
        qsizetype firstPacketSize = -1;
        for (int k = 0; k < segments; ++k) {
            bodySize += page[27 + k];
            if (page[27 + k] < 255) {
                ++packetsEnded;
                if (firstPacketSize < 0)
                    firstPacketSize = bodySize;
            }
        }
        const qsizetype length = 27 + segments + bodySize;
        if (left < length) {
            m_cut = true;
            break;
        }
        static constexpr uchar kNoChecksum[4] = {0, 0, 0, 0};
        quint32 crc = oggCrc(0, page, 22);
        crc = oggCrc(crc, kNoChecksum, 4);
        crc = oggCrc(crc, page + 26, length - 26);
        if (crc != le32(page + 22)) {
            m_at = at + 1;
            continue;
        }
        m_at = at + length;
        // A page of another version of the format is not read, only passed.
        if (page[4] != 0)
            continue;
        OggPage result;
        result.beginsStream = page[5] & 0x02;
        result.granule = le64(page + 6);
        result.serial = le32(page + 14);
        result.packetsEnded = packetsEnded;
        result.firstPacket =
            m_data.sliced(at + 27 + segments, firstPacketSize < 0 ? bodySize : firstPacketSize);
        return result;
    }
    return std::nullopt;
}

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
std::optional<double> certainSamples(const VorbisLink& link)
{
    if (link.first < 0)
        return 0.0; // headers only
    if (link.last < link.first)
        return std::nullopt;
    if (link.first <= qint64(link.firstPagePackets) * (link.longBlock / 2))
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

// The bytes an ID3v2 tag at h takes, footer included; 0 when there is none.
qsizetype id3v2Length(const uchar* h, qsizetype available)
{
    if (available < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return 0;
    const qsizetype size =
        (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    const bool footer = h[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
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
    const FileBytes file(path);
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
    for (const VorbisLink& link : std::as_const(links)) {
        const std::optional<double> samples = certainSamples(link);
        if (!samples)
            return probe;
        seconds += *samples / link.rate;
        waveBytes += *samples * link.channels * 2;
    }
    probe.certainSeconds = seconds;
    probe.waveBytes = qint64(std::min(waveBytes, 1e18));
    return probe;
}

std::optional<double> velloran::mp3Duration(const QString& path)
{
    const FileBytes file(path);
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
                                      std::optional<double> resultSeconds)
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
    }
    return {ResultVerdict::Complete, *resultSeconds, sourceSeconds};
}
