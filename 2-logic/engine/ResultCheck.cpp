/*
 * Measures the playing time of an Ogg Vorbis source and of an MP3 result and compares the two to
 * accept or reject a conversion. The Ogg time is the last page's granule position divided by the
 * sample rate from the identification header. The MP3 time is the sum of samples over rate across
 * every valid frame header, after skipping an ID3v2 tag and a leading Xing or Info frame.
 * resultIsComplete accepts a result within a tolerance of its source.
 */
#include "engine/ResultCheck.h"

#include <QFile>

#include <algorithm>

using namespace velloran;

namespace {
// Assembles a little-endian 32-bit value; the caller must make sure 4 bytes are readable at p.
quint32 le32(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

qint64 le64(const char* p)
{
    // Low word first, then the high word shifted up by 32.
    return qint64(quint64(le32(p)) | quint64(le32(p + 4)) << 32);
}

struct FrameHeader
{
    // A length of 0 marks bytes that are not a usable frame header.
    int length = 0;
    int samples = 0;
    int sampleRate = 0;
};

// MPEG audio layer III frame header at p (4 bytes), or length 0.
FrameHeader parseFrame(const unsigned char* p)
{
    // Row 0 is used for MPEG 1 and row 1 for MPEG 2 and 2.5; entries 0 and 15 are rejected before
    // lookup.
    static constexpr int kBitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    // Frame sync: all bits of the first byte and the top three of the second must be set.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return {};
    const int version = (p[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    const int layer = (p[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // The reserved version, other layers, free-format or invalid bitrate indices and the reserved
    // rate index are all rejected.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};
    const bool mpeg1 = version == 3;
    // The rate is halved for MPEG 2 and quartered for MPEG 2.5; index 0 gives 44100, 22050 or
    // 11025.
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    const int samples = mpeg1 ? 1152 : 576;
    const int padding = (p[2] >> 1) & 1;
    // Example: MPEG 1 at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418
    // with padding.
    return {samples / 8 * bitrate / rate + padding, samples, rate};
}
} // namespace

std::optional<double> velloran::oggVorbisDuration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The identification header is searched for only within the first 4096 bytes.
    const QByteArray head = file.read(4096);
    // First page: the Vorbis identification header carries the sample rate.
    const qsizetype id = head.indexOf("\x01vorbis");
    // The 16 bytes from the marker must be present, so that the rate at offset 12 can be read.
    if (!head.startsWith("OggS") || id < 0 || id + 16 > head.size())
        return std::nullopt;
    const quint32 rate = le32(head.constData() + id + 12);
    if (rate == 0)
        return std::nullopt;
    // The last page with a granule position gives the sample count.
    const qint64 size = file.size();
    // Only the last 256 KiB, or the whole file if smaller, is searched for the final page.
    const qint64 tailSize = std::min<qint64>(size, 256 * 1024);
    file.seek(size - tailSize);
    const QByteArray tail = file.read(tailSize);
    // Walks page captures from the end backwards; the first one with a positive granule wins, so
    // 441000 at 44100 Hz gives 10.0 s.
    for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0;
         at = at > 0 ? tail.lastIndexOf("OggS", at - 1) : -1) {
        if (at + 14 > tail.size())
            continue;
        const qint64 granule = le64(tail.constData() + at + 6);
        if (granule > 0)
            return double(granule) / rate;
    }
    return std::nullopt;
}

std::optional<double> velloran::mp3Duration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    // An ID3v2 size stores 7 bits per byte; the 10-byte tag header is added to skip the whole tag.
    if (size >= 10 && bytes.startsWith("ID3"))
        at = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 |
                   (data[9] & 0x7F));
    double seconds = 0;
    bool first = true;
    while (at + 4 <= size) {
        const FrameHeader frame = parseFrame(data + at);
        // Bytes that are not a frame header are stepped over one at a time until frames line up
        // again.
        if (frame.length < 4) {
            ++at; // resynchronise
            continue;
        }
        // The encoder's information frame holds no audio.
        const QByteArray start = bytes.mid(at, std::min<qsizetype>(frame.length, 64));
        // Only the first frame found is checked, within its first 64 bytes at most.
        if (!(first && (start.contains("Xing") || start.contains("Info"))))
            seconds += double(frame.samples) / frame.sampleRate;
        first = false;
        at += frame.length;
    }
    // A file without any audio frame gives nullopt rather than zero.
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

bool velloran::resultIsComplete(std::optional<double> sourceSeconds,
                                std::optional<double> resultSeconds)
{
    if (!sourceSeconds || !resultSeconds)
        return false;
    // The encoder adds a few frames of delay and padding; losing more than a
    // quarter second (or 2 %) means the result was cut short.
    const double tolerance = std::max(0.25, 0.02 * *sourceSeconds);
    return *resultSeconds >= *sourceSeconds - tolerance;
}
