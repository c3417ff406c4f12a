#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/list/Scramble.h"

using namespace velloran;

namespace {

// The key the sample list is stored with.
const QString kKey = QStringLiteral("lanterns");

void checkText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QString scrambled = ScrambleText(text, kKey);
    FUZZ_CHECK(scrambled.size() == bytes.size());
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const char16_t c = scrambled[i].unicode();
        FUZZ_CHECK(c >= 1 && c <= 255);
        // No character of this key is a multiple of 255, so every byte moves.
        FUZZ_CHECK(c != static_cast<unsigned char>(bytes[i]));
    }
    FUZZ_CHECK(UnscrambleText(scrambled, kKey) == text);
}

void checkBytes(const QByteArray& bytes, const QByteArray& key)
{
    const QByteArray scrambled = scrambleBytes(bytes, key);
    FUZZ_CHECK(scrambled.size() == bytes.size());
    FUZZ_CHECK(!scrambled.contains('\0'));
    FUZZ_CHECK(unscrambleBytes(scrambled, key) == bytes);
}

} // namespace

int FuzzScramble(const uint8_t* data, size_t size)
{
    // The round trip is promised for any text without U+0000.
    checkText(FuzzUtf8Text(data, size).remove(QChar(u'\0')));

    // Any key, the empty one included, on any bytes but NUL: the input's
    // first bytes are the key, the rest is the text.
    const QByteArray input = FuzzBytes(data, size);
    const qsizetype keySize = qMin<qsizetype>(input.size(), input.isEmpty() ? 0 : input[0] & 15);
    checkBytes(input.mid(keySize).replace('\0', QByteArray()), input.first(keySize));
    return 0;
}
