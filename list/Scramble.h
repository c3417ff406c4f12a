#pragma once

#include <QByteArray>
#include <QString>

// The program's own scrambling pair for stored texts. Both work on the UTF-8
// bytes of the text, so any path survives; the scrambled form holds one byte
// per character (Latin-1). UnscrambleText(ScrambleText(t, k), k) == t for any
// text without NUL.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);

// The same on bytes: the key is added (subtracted) cyclically, and results stay
// in 1..255, so bytes 1..255 round-trip and NUL never appears.
QByteArray ScrambleBytes(const QByteArray& bytes, const QByteArray& key);
QByteArray UnscrambleBytes(const QByteArray& bytes, const QByteArray& key);
