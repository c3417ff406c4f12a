/*
 * Builds the exception raised through the program's trapped procedures, filling an empty
 * description from the table of standard texts.
 */
#include "platform/RuntimeError.h"

// m_what is declared after m_description, so it is built from the final description, standard text
// included.
RuntimeError::RuntimeError(int number, QString description, QString source)
    : m_number(number),
      m_description(description.isEmpty() ? standardDescription(number) : std::move(description)),
      m_source(std::move(source)), m_what(m_description.toUtf8())
{
}

// Maps a number to its text; only the twelve ErrorNumber values listed below have a text of their
// own.
QString RuntimeError::standardDescription(int number)
{
    switch (number) {
    case ErrorNumber::Overflow:
        return QStringLiteral("Overflow");
    case ErrorNumber::OutOfMemory:
        return QStringLiteral("Out of memory");
    case ErrorNumber::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case ErrorNumber::BadFileNameOrNumber:
        return QStringLiteral("Bad file name or number");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorNumber::FileAlreadyOpen:
        return QStringLiteral("File already open");
    case ErrorNumber::DeviceIoError:
        return QStringLiteral("Device I/O error");
    case ErrorNumber::DiskFull:
        return QStringLiteral("Disk full");
    case ErrorNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccessError:
        return QStringLiteral("Path/file access error");
    case ErrorNumber::PathNotFound:
        return QStringLiteral("Path not found");
    case ErrorNumber::ObjectRequired:
        return QStringLiteral("Object required");
    // FileNameBufferTooSmall and every other number, zero or negative included, fall here.
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}
