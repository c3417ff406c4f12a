#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The media formats the program reads itself: Ogg pages and ID3v2 tags. The
// result check and the tag carrier share them, so that both see a file alike.
namespace velloran::media {

quint32 le32(const uchar* p);
quint32 be32(const uchar* p);
// Negative when the page completes no packet (-1) or the field is nonsense.
qint64 le64(const uchar* p);
const uchar* bytesOf(QByteArrayView view);

struct OggPage
{
    bool beginsStream = false;
    qint64 granule = -1;
    quint32 serial = 0;
    // Packets that end on this page.
    int packetsEnded = 0;
    // The body up to the end of the first packet that starts on it.
    QByteArrayView firstPacket;
    // The segment sizes and the whole body.
    QByteArrayView lacing;
    QByteArrayView body;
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

// The packet `index` (0 the identification header, 1 the comments) of the
// file's first Vorbis stream (the first stream whose first packet is a Vorbis
// identification header), as the page reader finds it: its pieces, left where
// they lie. Nothing when the data ends or the stream breaks off first.
std::optional<QList<QByteArrayView>> vorbisHeaderPacket(QByteArrayView data, int index);

// The bytes an ID3v2 tag at h takes, footer included; 0 when there is none.
qsizetype id3v2Length(const uchar* h, qsizetype available);

} // namespace velloran::media
