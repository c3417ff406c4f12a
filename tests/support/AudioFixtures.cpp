/*
 * Builds audio fixtures for tests and edits them at the byte level. It writes sine-wave WAV files,
 * turns them into Ogg Vorbis through oggenc, and reshapes Ogg streams page by page: a new comment
 * header, cut pages, shifted granule positions, a new serial, or one changed byte. Each edit
 * recomputes the touched page's checksum with oggCrc, since Ogg readers reject pages whose
 * checksum does not match. pageLength is the walker every page loop relies on. Lengths are
 * measured by decoding with oggdec or lame into a scratch WAV and reading that WAV's chunks.
 */
#include "support/AudioFixtures.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {
// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, not reflected.
quint32 oggCrc(const char* data, qsizetype size)
{
    // The register starts at zero and gets no final inversion. Each byte is folded into the top
    // eight bits before its eight shift steps.
    quint32 crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint32(quint8(data[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}
} // namespace

namespace AudioFixtures {

namespace {
// The length of the page at `at`, or 0 when there is none.
qsizetype pageLength(const QByteArray& bytes, qsizetype at)
{
    // Fewer than the 27 fixed header bytes, or no "OggS" capture pattern, reads as the end of the
    // pages.
    if (at + 27 > bytes.size() || !bytes.mid(at, 4).startsWith("OggS"))
        return 0;
    const int segments = quint8(bytes[at + 26]);
    // The length is the fixed header, plus one lacing byte per segment, plus the sum of the lacing
    // values. For example, lacing 255 and 10 gives 27 + 2 + 265 = 294.
    qsizetype length = 27 + segments;
    for (int k = 0; k < segments; ++k)
        length += quint8(bytes[at + 27 + k]);
    return length;
}
} // namespace

bool replaceFirstPacketStart(const QString& path, const QByteArray& magic)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The first page's body starts after its 27 header bytes and its lacing table. It is 0 when
    // the file is too short to hold byte 26.
    const qsizetype body = bytes.size() > 26 ? 27 + quint8(bytes[26]) : 0;
    // The magic must fit inside the first page, so only the start of its body is overwritten and
    // no page boundary moves.
    if (pageLength(bytes, 0) < body + magic.size())
        return false;
    bytes.replace(body, magic.size(), magic);
    file.close();
    QFile rewritten(path);
    // shiftGranules with 0 samples leaves every granule as it is and only reseals each page, so
    // the first page's checksum matches its new bytes.
    return rewritten.open(QIODevice::WriteOnly) && rewritten.write(bytes) == bytes.size() &&
           (rewritten.close(), shiftGranules(path, 0));
}

namespace {
QByteArray le32(quint32 value)
{
    // Little-endian, as Vorbis comment lengths and counts are stored.
    QByteArray bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = char(value >> (8 * k));
    return bytes;
}

// The page's checksum and sequence number made anew.
void seal(char* page, qsizetype length, quint32 sequence)
{
    std::memcpy(page + 18, &sequence, 4);
    // The checksum is computed over the page with its own field zeroed, so the field is cleared
    // before oggCrc runs.
    std::memset(page + 22, 0, 4);
    const quint32 crc = oggCrc(page, length);
    std::memcpy(page + 22, &crc, 4);
}

// Pages of one stream holding `packets` whole, from sequence number `sequence` on.
QByteArray paginate(const QList<QByteArray>& packets, const QByteArray& serial, quint32& sequence)
{
    QByteArray lacing;
    QByteArray body;
    QList<bool> ends; // a packet ends with this segment
    for (const QByteArray& packet : packets) {
        // A packet is split into 255-byte segments plus a final shorter one. A packet whose size
        // is a multiple of 255 gets a trailing 0: for 510 bytes the lacing is 255, 255, 0. For 600
        // bytes it is 255, 255, 90, and only the 90 marks an end.
        for (qsizetype left = packet.size();; left -= 255) {
            lacing += char(std::min<qsizetype>(left, 255));
            ends << (left < 255);
            if (left < 255)
                break;
        }
        body += packet;
    }
    QByteArray pages;
    qsizetype taken = 0;
    bool continued = false;
    for (qsizetype segment = 0; segment < lacing.size();) {
        // At most 255 lacing values fit in one page, because the count is a single byte.
        const qsizetype count = std::min<qsizetype>(lacing.size() - segment, 255);
        qsizetype size = 0;
        bool packetEnds = false;
        for (qsizetype k = segment; k < segment + count; ++k) {
            size += quint8(lacing[k]);
            packetEnds = packetEnds || ends[k];
        }
        QByteArray page("OggS", 4);
        page += char(0);
        // Flag 0x01 marks a page whose first segment continues a packet from the page before.
        page += char(continued ? 0x01 : 0x00);
        // Header pages: granule position 0 where a packet ends, -1 where none does.
        page += QByteArray(8, packetEnds ? '\0' : '\xFF');
        // After the serial come the sequence number and the checksum, left zero here for seal to
        // fill in.
        page += serial + QByteArray(8, '\0');
        page += char(count);
        page += lacing.mid(segment, count);
        page += body.mid(taken, size);
        seal(page.data(), page.size(), sequence++);
        pages += page;
        continued = !ends[segment + count - 1];
        segment += count;
        taken += size;
    }
    return pages;
}
} // namespace

QByteArray pictureBlock(const QByteArray& png, const QByteArray& description, quint32 type)
{
    QByteArray block;
    const auto be32 = [&block](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        block.append(bytes, 4);
    };
    const QByteArray mime("image/png");
    // The fields follow the FLAC picture block order, all big-endian: type, MIME length and MIME,
    // description length and description, then width 2, height 2, depth 32 and 0 indexed colours,
    // whatever the picture. The picture's length and bytes end the block.
    be32(type);
    be32(mime.size());
    block += mime;
    be32(description.size());
    block += description;
    be32(2);
    be32(2);
    be32(32);
    be32(0);
    be32(png.size());
    block += png;
    // Base64 is the form a METADATA_BLOCK_PICTURE comment value takes.
    return block.toBase64();
}

bool replaceComments(const QString& path, const QList<QByteArray>& fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // The three header packets: identification, comments, setup; the audio
    // starts on the page after the one the setup ends.
    QList<QByteArray> packets(1);
    qsizetype at = 0;
    while (packets.size() <= 3) {
        const qsizetype length = pageLength(bytes, at);
        if (length == 0)
            return false;
        const int segments = quint8(bytes[at + 26]);
        qsizetype offset = at + 27 + segments;
        for (int k = 0; k < segments; ++k) {
            const int size = quint8(bytes[at + 27 + k]);
            packets.last() += bytes.mid(offset, size);
            offset += size;
            if (size < 255)
                packets.append(QByteArray());
        }
        at += length;
    }
    QByteArray comments("\x03vorbis", 7);
    const QByteArray vendor("fixture");
    // The comment packet is the vendor string, then the field count, then each field, every length
    // as 32-bit little-endian.
    comments += le32(quint32(vendor.size())) + vendor + le32(quint32(fields.size()));
    for (const QByteArray& field : fields)
        comments += le32(quint32(field.size())) + field;
    comments += char(1); // framing bit
    const QByteArray serial = bytes.mid(14, 4);
    quint32 sequence = 0;
    QByteArray rewritten = paginate({packets[0]}, serial, sequence);
    // The identification packet gets its own page, marked as the beginning of the stream. The flag
    // change needs a new checksum, so the page is sealed again under sequence 0.
    rewritten[5] = 0x02; // the stream begins
    seal(rewritten.data(), rewritten.size(), 0);
    // Sequence is 1 here, so the comment and setup pages follow the first page without a gap.
    rewritten += paginate({comments, packets[2]}, serial, sequence);
    const qsizetype audio = rewritten.size();
    rewritten += bytes.mid(at);
    // The header may now take a different number of pages than before. Every audio page is
    // therefore renumbered in order and resealed, while its granule stays unchanged.
    for (qsizetype page = audio; page < rewritten.size();) {
        const qsizetype length = pageLength(rewritten, page);
        if (length == 0)
            return false;
        seal(rewritten.data() + page, length, sequence++);
        page += length;
    }
    QFile out(path);
    // WriteOnly truncates, so a shorter header leaves no old bytes at the end.
    return out.open(QIODevice::WriteOnly) && out.write(rewritten) == rewritten.size();
}

bool keepPages(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    qsizetype end = 0;
    for (int k = 0; k < count; ++k) {
        const qsizetype length = pageLength(bytes, end);
        if (length == 0)
            return false;
        end += length;
    }
    // The file is cut just after the first `count` pages. It fails without changing anything when
    // the file holds fewer pages.
    return file.resize(end);
}

bool shiftGranules(const QString& path, qint64 samples)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + 27 <= bytes.size();) {
        if (!bytes.mid(at, 4).startsWith("OggS"))
            return false;
        char* page = bytes.data() + at;
        const int segments = quint8(page[26]);
        qsizetype length = 27 + segments;
        for (int k = 0; k < segments; ++k)
            length += quint8(page[27 + k]);
        qint64 granule = 0;
        std::memcpy(&granule, page + 6, 8);
        // Granules 0 and -1 (header pages, and pages where no packet ends) are left alone. Only
        // positive positions move by `samples`, which may be negative.
        if (granule > 0) {
            granule += samples;
            std::memcpy(page + 6, &granule, 8);
        }
        std::memset(page + 22, 0, 4);
        const quint32 crc = oggCrc(page, length);
        std::memcpy(page + 22, &crc, 4);
        at += length;
    }
    // The page lengths stay the same, so writing over the file from its start replaces every byte
    // without truncating.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

bool writeWav(const QString& path, double seconds, double frequency, quint16 channels)
{
    constexpr quint32 rate = 44100;
    constexpr quint16 bits = 16;
    // The frame count is truncated, not rounded. One second of stereo gives 44100 frames and
    // 176400 data bytes, with 176436 in the RIFF size.
    const quint32 frames = quint32(seconds * rate);
    const quint32 dataBytes = frames * channels * (bits / 8);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk holds 16 bytes: format 1 (PCM), channels, rate, bytes per second and bytes per
    // frame, then bits per sample.
    out << quint32(16) << quint16(1) << channels << rate << quint32(rate * channels * (bits / 8))
        << quint16(channels * (bits / 8)) << bits;
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        // Every channel carries the same sample of a sine at amplitude 8000.
        const auto sample = qint16(8000 * std::sin(2 * M_PI * frequency * i / rate));
        for (quint16 c = 0; c < channels; ++c)
            out << sample;
    }
    return out.status() == QDataStream::Ok;
}

bool writeOgg(const QString& path, double seconds, double frequency, quint16 channels)
{
    // The scratch folder and its WAV are removed when the function returns, after oggenc has
    // finished with them.
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("source.wav"));
    if (!writeWav(wav, seconds, frequency, channels))
        return false;
    QProcess oggenc;
    oggenc.start(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), path, wav});
    return oggenc.waitForFinished(60000) && oggenc.exitCode() == 0 && QFileInfo::exists(path);
}

double wavDuration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return -1;
    auto u32 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
               quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        // Each chunk is a four-byte id and a four-byte little-endian size. The byte rate sits 8
        // bytes into the fmt body, at chunk start + 16.
        const quint32 size = u32(at + 4);
        if (id == "fmt " && at + 16 <= bytes.size())
            byteRate = u32(at + 16);
        // A data chunk met before any fmt chunk is stepped over, and the result is -1 unless a
        // later data chunk follows an fmt.
        if (id == "data" && byteRate > 0) {
            // Streamed WAVs may leave the size unset: count what is there.
            const qsizetype available = bytes.size() - (at + 8);
            const qsizetype dataBytes =
                (size == 0 || size > quint32(available)) ? available : qsizetype(size);
            // With a byte rate of 176400 and 176400 data bytes, this gives 1.0 seconds.
            return double(dataBytes) / byteRate;
        }
        // Chunks are padded to an even size, so an odd size skips one more byte.
        at += 8 + size + (size & 1);
    }
    return -1;
}

QList<QByteArray> oggPages(const QByteArray& ogg)
{
    QList<QByteArray> pages;
    // The split stops at the first bytes that do not begin a page, so trailing bytes are dropped.
    for (qsizetype at = 0, length = 0; (length = pageLength(ogg, at)) > 0; at += length)
        pages << ogg.mid(at, length);
    return pages;
}

namespace {
void setChecksum(QByteArray& page)
{
    std::memset(page.data() + 22, 0, 4);
    const quint32 crc = oggCrc(page.constData(), page.size());
    std::memcpy(page.data() + 22, &crc, 4);
}
} // namespace

// Builds one whole page whose packets all end on it. The granule, serial and sequence are copied
// in as given.
QByteArray oggPage(quint8 flags, qint64 granule, quint32 serial, quint32 sequence,
                   const QList<QByteArray>& packets)
{
    QByteArray lacing;
    QByteArray body;
    for (const QByteArray& packet : packets) {
        // A packet of 510 bytes gets lacing 255, 255, 0, so its end is still marked.
        lacing += QByteArray(packet.size() / 255, char(255)) + char(packet.size() % 255);
        body += packet;
    }
    QByteArray page("OggS\0", 5);
    page += char(flags);
    page += QByteArray(reinterpret_cast<const char*>(&granule), 8);
    page += QByteArray(reinterpret_cast<const char*>(&serial), 4);
    page += QByteArray(reinterpret_cast<const char*>(&sequence), 4);
    page += QByteArray(4, '\0') + char(lacing.size()) + lacing + body;
    setChecksum(page);
    return page;
}

QByteArray withSerial(const QByteArray& ogg, quint32 serial)
{
    QByteArray result;
    for (QByteArray page : oggPages(ogg)) {
        std::memcpy(page.data() + 14, &serial, 4);
        setChecksum(page);
        result += page;
    }
    return result;
}

QByteArray withPageChanged(const QByteArray& ogg, int index, qint64 granule, int offset, char value)
{
    QList<QByteArray> pages = oggPages(ogg);
    // A negative index counts from the end: -1 is the last page.
    QByteArray& page = pages[index < 0 ? pages.size() + index : index];
    std::memcpy(page.data() + 6, &granule, 8);
    if (offset >= 0)
        page[27 + quint8(page[26]) + offset] = value;
    setChecksum(page);
    return pages.join();
}

qint64 lastGranule(const QByteArray& ogg)
{
    qint64 granule = 0;
    // The granule is read from the last page that pageLength can find.
    std::memcpy(&granule, oggPages(ogg).last().constData() + 6, 8);
    return granule;
}

namespace {
// Length of the wave a decoder writes; `arguments` gets the wave's path.
double decodedDuration(const QString& program,
                       const std::function<QStringList(const QString&)>& arguments)
{
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("decoded.wav"));
    QProcess decoder;
    decoder.start(program, arguments(wav));
    // A timeout after 60 seconds or a non-zero exit gives -1. Otherwise the result is whatever
    // wavDuration reads from the decoder's output.
    if (!decoder.waitForFinished(60000) || decoder.exitCode() != 0)
        return -1;
    return wavDuration(wav);
}
} // namespace

double oggDecodedDuration(const QString& path)
{
    return decodedDuration(QStringLiteral("oggdec"), [&](const QString& wav) {
        return QStringList{QStringLiteral("-Q"), QStringLiteral("-o"), wav, path};
    });
}

double mp3Duration(const QString& path)
{
    return decodedDuration(QStringLiteral("lame"), [&](const QString& wav) {
        return QStringList{QStringLiteral("--quiet"), QStringLiteral("--decode"), path, wav};
    });
}

} // namespace AudioFixtures
