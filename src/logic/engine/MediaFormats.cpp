/*
 * Reads Ogg pages and ID3v2 tags from raw bytes without a decoder. OggPageReader::next scans for
 * the capture pattern, checks that the page is whole and that its CRC matches, and hands back
 * views into the caller's buffer. vorbisHeaderPacket drives the reader to gather one header
 * packet, and id3v2Length measures a tag so callers can skip it.
 */
#include "logic/engine/MediaFormats.h"

#include <array>
#include <string_view>

namespace velloran::media {

// Least significant byte first: bytes 01 02 00 00 give 0x201, that is 513.
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

qint64 le64(const uchar* p)
{
    // Two little-endian halves are joined and read as signed, so eight bytes of 0xFF give -1.
    return qint64(quint64(le32(p)) | quint64(le32(p + 4)) << 32);
}

const uchar* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const uchar*>(view.data());
}

namespace {
// The page checksum: CRC-32, polynomial 0x04c11db7, not reflected.
quint32 oggCrc(quint32 crc, const uchar* data, qsizetype size)
{
    // Built once on first use: each entry is its index shifted to the top byte and run through
    // eight steps of the polynomial.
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
} // namespace

std::optional<OggPage> OggPageReader::next()
{
    const std::string_view text(m_data.data(), size_t(m_data.size()));
    while (m_at < m_data.size()) {
        // A plain byte search for the capture pattern; a false "OggS" inside audio data is
        // rejected by the checks below, and the search resumes one byte later.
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
        // Lacing values of 255 continue a packet and any smaller value ends one: sizes [255, 10]
        // give a body of 265, one packet ended and a first packet of 265 bytes.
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
        // The checksum covers the whole page, with its own four-byte field counted as zeros.
        quint32 crc = oggCrc(0, page, 22);
        crc = oggCrc(crc, kNoChecksum, 4);
        crc = oggCrc(crc, page + 26, length - 26);
        if (crc != le32(page + 22)) {
            // On a mismatch only one byte is skipped, so a real page that starts inside the
            // rejected span is still found.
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
        result.lacing = m_data.sliced(at + 27, segments);
        result.body = m_data.sliced(at + 27 + segments, bodySize);
        return result;
    }
    return std::nullopt;
}

std::optional<QList<QByteArrayView>> vorbisHeaderPacket(QByteArrayView data, int index)
{
    OggPageReader pages(data);
    std::optional<quint32> serial;
    QList<QByteArrayView> pieces;
    int packet = 0;
    while (const std::optional<OggPage> page = pages.next()) {
        if (!serial) {
            if (!page->beginsStream || !page->firstPacket.startsWith("\x01vorbis"))
                continue;
            serial = page->serial;
        } else if (page->serial != *serial) {
            continue;
        }
        qsizetype at = 0;
        // The packet counter runs on across pages, so a packet continued on the next page keeps
        // collecting pieces; a zero-length segment adds no piece but still ends the packet.
        for (const char size : page->lacing) {
            const auto length = qsizetype(uchar(size));
            if (packet == index && length > 0)
                pieces.append(page->body.sliced(at, length));
            at += length;
            if (length < 255 && packet++ == index)
                return pieces;
        }
    }
    return std::nullopt;
}

qsizetype id3v2Length(const uchar* h, qsizetype available)
{
    if (available < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return 0;
    // Each size byte carries seven bits: 00 00 02 01 gives 2*128+1 = 257, so the tag takes 267
    // bytes, or 277 when the footer flag is set.
    const qsizetype size =
        (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    const bool footer = h[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace velloran::media
