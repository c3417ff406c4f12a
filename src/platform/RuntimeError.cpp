/*
 * Builds the run-time errors that trapped procedures see, and maps failed file calls to their
 * numbers. A RuntimeError given no description takes one from a fixed table by number, and keeps a
 * UTF-8 copy of it for what(). errorNumberFor sorts an OsError first by its kind, then by the call
 * that failed and whether a missing name counts as a file.
 */
#include "platform/RuntimeError.h"

#include <cerrno>

using namespace velloran;

// m_what is built from m_description after it has been filled in, which works because the fields
// are declared in that order.
RuntimeError::RuntimeError(int number, QString description, QString source)
    : m_number(number),
      m_description(description.isEmpty() ? standardDescription(number) : std::move(description)),
      m_source(std::move(source)), m_what(m_description.toUtf8())
{
}

QString RuntimeError::standardDescription(int number)
{
    struct Entry
    {
        int number;
        const char* description;
    };
    static constexpr Entry kTable[] = {
        {ErrorNumber::Overflow, "Overflow"},
        {ErrorNumber::OutOfMemory, "Out of memory"},
        {ErrorNumber::DivisionByZero, "Division by zero"},
        {ErrorNumber::TypeMismatch, "Type mismatch"},
        {ErrorNumber::NoAssociation, "No application is associated with this file type."},
        {ErrorNumber::DllNotFound, "The specified dynamic-link library was not found."},
        {ErrorNumber::InternalError, "Internal error"},
        {ErrorNumber::BadFileNameOrNumber, "Bad file name or number"},
        {ErrorNumber::FileNotFound, "File not found"},
        {ErrorNumber::FileAlreadyOpen, "File already open"},
        {ErrorNumber::DeviceIoError, "Device I/O error"},
        {ErrorNumber::DiskFull, "Disk full"},
        {ErrorNumber::PermissionDenied, "Permission denied"},
        {ErrorNumber::PathFileAccessError, "Path/file access error"},
        {ErrorNumber::PathNotFound, "Path not found"},
        {ErrorNumber::ObjectVariableNotSet, "Object variable or With block variable not set"},
        {ErrorNumber::ObjectRequired, "Object required"},
        {ErrorNumber::InvalidPicture, "Invalid picture"},
        {ErrorNumber::IndexOutOfBounds, "Index out of bounds"},
    };
    // A linear search of the table; numbers that have no entry here, such as DdeFailed or
    // ResourceNotFound, fall through to the generic text.
    for (const Entry& entry : kTable) {
        if (entry.number == number)
            return QString::fromUtf8(entry.description);
    }
    return QStringLiteral("Application-defined or object-defined error");
}

namespace velloran {
int errorNumberFor(const OsError& error, FileCall call, bool missingIsFile)
{
    switch (error.kind()) {
    case FailureKind::Missing:
        // Only ENOENT with missingIsFile gives 53: opening a file that is not there reports "File
        // not found", while every other Missing case gives 76.
        return missingIsFile && error.code() == ENOENT ? ErrorNumber::FileNotFound
                                                       : ErrorNumber::PathNotFound;
    case FailureKind::NameTooLong:
        return ErrorNumber::PathNotFound;
    case FailureKind::NoPermission:
        // The same refusal gives 75 when writing but 70 when reading, listing or deleting.
        return call == FileCall::Write ? ErrorNumber::PathFileAccessError
                                       : ErrorNumber::PermissionDenied;
    case FailureKind::DiskFull:
    case FailureKind::FileTooLarge:
        return ErrorNumber::DiskFull;
    case FailureKind::DriveGone:
        return ErrorNumber::DeviceIoError;
    // Every kind not named above, for example AlreadyExists, ReadOnlyDrive or Unsafe, gives 75.
    default:
        return ErrorNumber::PathFileAccessError;
    }
}
} // namespace velloran
