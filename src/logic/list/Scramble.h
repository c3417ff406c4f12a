#pragma once

#include <QByteArray>
#include <QString>

namespace velloran {
class EventPass;
} // namespace velloran

// The program's own scrambling pair for stored texts. Both work on the UTF-8
// bytes of the text, so any path survives; the scrambled form holds one byte
// per character (Latin-1). UnscrambleText(ScrambleText(t, k), k) == t for any
// text without NUL. Long texts take a while: given the event pass, the window
// keeps up between characters.
QString ScrambleText(const QString& text, const QString& key,
                     velloran::EventPass* events = nullptr);
QString UnscrambleText(const QString& text, const QString& key,
                       velloran::EventPass* events = nullptr);

namespace velloran {
// The same on bytes: the key is added (subtracted) cyclically, and results stay
// in 1..255, so bytes 1..255 round-trip and NUL never appears.
QByteArray scrambleBytes(const QByteArray& bytes, const QByteArray& key,
                         EventPass* events = nullptr);
QByteArray unscrambleBytes(const QByteArray& bytes, const QByteArray& key,
                           EventPass* events = nullptr);
} // namespace velloran
