#include "platform/OsError.h"

#include <cerrno>
#include <cstring>

using namespace velloran;

namespace {
struct Row
{
    int code;
    OsErrorKind kind;
    const char* words; // none: the system's own description
};

constexpr auto kNameNotAllowed = "the drive does not allow the characters : * ? \" < > | \\ or "
                                 "control characters in a name";

// Every error with a kind of its own; any other is OsErrorKind::Other.
constexpr Row kRows[] = {
    {ENOENT, OsErrorKind::Missing, "it does not exist"},
    {ENOTDIR, OsErrorKind::Missing, "a part of its path is not a folder"},
    {ELOOP, OsErrorKind::Missing, "its path goes round a loop of symbolic links"},
    {EEXIST, OsErrorKind::AlreadyExists, "it already exists"},
    {EACCES, OsErrorKind::NoPermission, nullptr},
    {EPERM, OsErrorKind::NoPermission, nullptr},
    {EROFS, OsErrorKind::ReadOnlyDrive, "it is on a disk that is read-only"},
    {ENOSPC, OsErrorKind::DiskFull, "its disk is full"},
    {EDQUOT, OsErrorKind::DiskFull, "your disk quota is used up"},
    {EFBIG, OsErrorKind::FileTooLarge, "the file is too large for its drive"},
    {EIO, OsErrorKind::DriveGone, "its drive failed to read or write (was it removed?)"},
    {ENODEV, OsErrorKind::DriveGone, "its drive is not there (was it removed?)"},
    {ENXIO, OsErrorKind::DriveGone, "its drive is not there (was it removed?)"},
    {ENOTCONN, OsErrorKind::DriveGone, "its drive is no longer connected (was it removed?)"},
    {EINVAL, OsErrorKind::NameNotAllowed, kNameNotAllowed},
    {EILSEQ, OsErrorKind::NameNotAllowed, kNameNotAllowed},
    {ENAMETOOLONG, OsErrorKind::NameTooLong, "its name is too long for the drive"},
};

const Row* rowOf(int code)
{
    for (const Row& row : kRows) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}
} // namespace

OsError OsError::last()
{
    return OsError(errno);
}

OsError OsError::nameNotAllowed()
{
    return OsError(EINVAL);
}

OsError OsError::diskFull()
{
    return OsError(ENOSPC);
}

OsErrorKind OsError::kind() const
{
    const Row* row = rowOf(m_code);
    return row ? row->kind : OsErrorKind::Other;
}

QString OsError::words(FileCall call) const
{
    if (kind() == OsErrorKind::NoPermission)
        return call == FileCall::Write ? QStringLiteral("you have no permission to write there")
                                       : QStringLiteral("you have no permission to open it");
    const Row* row = rowOf(m_code);
    return row ? QString::fromLatin1(row->words) : systemText();
}

QString OsError::systemText() const
{
    // strerror() would answer in the user's language; this is the system's
    // English text, the same wherever the program runs.
    if (const char* text = ::strerrordesc_np(m_code))
        return QString::fromLatin1(text);
    return QStringLiteral("Unknown error %1").arg(m_code);
}
