#pragma once

#include "platform/OsError.h"

#include <QString>

#include <exception>

namespace velloran {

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

    // The description that goes with the number when none is given.
    static QString standardDescription(int number);

private:
    int m_number;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};

// Every run-time error number the program raises; their descriptions are in
// one table beside RuntimeError::standardDescription.
namespace ErrorNumber {
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int NoAssociation = 31;
inline constexpr int DllNotFound = 48;
inline constexpr int InternalError = 51;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectVariableNotSet = 91;
inline constexpr int DdeFailed = 285;
inline constexpr int DdeTimeout = 286;
inline constexpr int ResourceNotFound = 326;
inline constexpr int ObjectRequired = 424;
inline constexpr int InvalidPicture = 481;
// The file dialog's "result buffer too small".
inline constexpr int FileNameBufferTooSmall = 20476;
inline constexpr int IndexOutOfBounds = 35600;
} // namespace ErrorNumber

// The run-time error number for a failed file call. A missing last name is a
// missing file when `missingIsFile`, else a missing path; a refused write is an
// access error, as a Windows program's binary write reports it.
int errorNumberFor(const OsError& error, FileCall call, bool missingIsFile = false);

} // namespace velloran
