#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/settings/SettingsStore.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <optional>

using namespace velloran;

namespace {

// The value read, or nothing for a type mismatch. Any other failure breaks
// the property on the spot.
std::optional<bool> parsedBoolean(const QString& text)
{
    try {
        return readBoolean(text);
    } catch (const RuntimeError& error) {
        FUZZ_CHECK(error.number() == ErrorNumber::TypeMismatch);
        return std::nullopt;
    }
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 127)
            return false;
    }
    return true;
}

// Only ASCII letters change: other scripts have case rules of their own.
QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

// A run of decimal digits, with an optional sign: a number for sure.
bool isDecimalInteger(const QString& text)
{
    const qsizetype start = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.size() == start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

// "True" or "False" with the letters' case taken from the bits of mask.
QString mixedCase(const QString& word, unsigned mask)
{
    QString text = word.toLower();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (mask & (1u << i))
            text[i] = text[i].toUpper();
    }
    return text;
}

} // namespace

int FuzzBoolean(const uint8_t* data, size_t size)
{
    const QString text = FuzzUtf8Text(data, size);
    const std::optional<bool> value = parsedBoolean(text);
    FUZZ_CHECK(parsedBoolean(QStringLiteral(" ") + text + QStringLiteral("\t")) == value);
    if (isAscii(text))
        FUZZ_CHECK(parsedBoolean(asciiUpper(text)) == value);
    // Up to 300 digits the number stays finite.
    if (isDecimalInteger(text) && text.size() <= 300) {
        const bool nonZero =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
        FUZZ_CHECK(value == nonZero);
    }

    for (const bool b : {false, true})
        FUZZ_CHECK(parsedBoolean(booleanText(b)) == b);
    const unsigned mask = size > 0 ? data[0] : 0;
    FUZZ_CHECK(parsedBoolean(mixedCase(QStringLiteral("True"), mask)) == true);
    FUZZ_CHECK(parsedBoolean(mixedCase(QStringLiteral("False"), mask)) == false);
    return 0;
}
