#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QByteArray>
#include <QString>

// A broken property aborts: libFuzzer then keeps the input as a crash, and the
// replay test fails on the row that holds it.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void() : FuzzPropertyFailed(#condition, __FILE__, __LINE__))

// The replay test names the file it feeds, as an abort leaves it no other
// way to say which input failed; libFuzzer reports its inputs itself.
inline QByteArray& FuzzInputName()
{
    static QByteArray name;
    return name;
}

[[noreturn]] inline void FuzzPropertyFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    if (!FuzzInputName().isEmpty())
        std::fprintf(stderr, "input: %s\n", FuzzInputName().constData());
    std::abort();
}

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Text as a file name on disk gives it: UTF-8, with invalid bytes replaced.
inline QString FuzzUtf8Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Any sequence of UTF-16 units, lone surrogates included, for the functions
// that work on characters and must not care what they are.
inline QString FuzzUtf16Text(const uint8_t* data, size_t size)
{
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}
