#pragma once

#include <QString>

#include <exception>

// A run-time error as the trapped procedures see it: a number, the standard
// description a Windows program shows for it, and the component that raised it.
class RuntimeError final : public std::exception
{
public:
    explicit RuntimeError(int number, QString description = {}, QString source = {});

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }
    const char* what() const noexcept override { return m_what.constData(); }

    static QString standardDescription(int number);

private:
    int m_number;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};

namespace ErrorNumber {
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int TypeMismatch = 13;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectRequired = 424;
// The file dialog's "result buffer too small".
inline constexpr int FileNameBufferTooSmall = 20476;
} // namespace ErrorNumber
