/*
 * Provides a reversible byte shift for stored texts. shift adds or subtracts the key's bytes in
 * turn and wraps each result into 1..255, and the text wrappers convert between QString and bytes.
 * ScrambleText shifts the UTF-8 bytes and keeps each result byte as a Latin-1 character;
 * UnscrambleText turns those characters back into the same bytes with toLatin1.
 */
#include "logic/list/Scramble.h"

#include "platform/EventPass.h"

#include <QByteArray>

using namespace velloran;

namespace {
// Adds (or subtracts) the key cyclically, keeping every byte in 1..255 so that
// NUL never occurs in either direction.
QByteArray shift(const QByteArray& bytes, const QByteArray& key, int direction, EventPass* events)
{
    QByteArray result(bytes.size(), Qt::Uninitialized);
    qsizetype p = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Long lists take a while: the window keeps up between characters.
        if (events)
            events->runThrottled();
        const int t = static_cast<unsigned char>(bytes[i]);
        // An empty key adds nothing; otherwise p walks the key and wraps to its start.
        const int k = key.isEmpty() ? 0 : static_cast<unsigned char>(key[p]);
        if (!key.isEmpty() && ++p == key.size())
            p = 0;
        // With t = 200 and k = 100, scrambling gives 300 - 255 = 45, and unscrambling gives 45 -
        // 100 + 255 = 200. Wrapping by 255 instead of 256 keeps 0 out.
        int v = t + direction * k;
        if (v > 255)
            v -= 255;
        else if (v < 1)
            v += 255;
        result[i] = static_cast<char>(v);
    }
    return result;
}
} // namespace

QByteArray velloran::scrambleBytes(const QByteArray& bytes, const QByteArray& key,
                                   EventPass* events)
{
    return shift(bytes, key, +1, events);
}

QByteArray velloran::unscrambleBytes(const QByteArray& bytes, const QByteArray& key,
                                     EventPass* events)
{
    return shift(bytes, key, -1, events);
}

QString ScrambleText(const QString& text, const QString& key, EventPass* events)
{
    return QString::fromLatin1(scrambleBytes(text.toUtf8(), key.toUtf8(), events));
}

QString UnscrambleText(const QString& text, const QString& key, EventPass* events)
{
    return QString::fromUtf8(unscrambleBytes(text.toLatin1(), key.toUtf8(), events));
}
