#include "platform/OsError.h"

#include <cerrno>
#include <cstring>

using namespace velloran;

namespace {
struct Row
{
    int code;
    FailureKind kind;
    const char* words; // none: the system's own description
};

// Which part of the name, the error does not say.
constexpr auto kNameNotAllowed = "the drive does not allow its name";

// Every error with a kind of its own; any other is FailureKind::Other. An
// error that means several things (EPERM: FAT through FUSE gives it for a full
// drive and for a name it cannot store; EIO) keeps the system's words.
constexpr Row kRows[] = {
    {ENOENT, FailureKind::Missing, "it does not exist"},
    {ENOTDIR, FailureKind::Missing, "a part of its path is not a folder"},
    {ELOOP, FailureKind::Missing, "its path goes round a loop of symbolic links"},
    {EEXIST, FailureKind::AlreadyExists, "it already exists"},
    {EACCES, FailureKind::NoPermission, nullptr},
    {EPERM, FailureKind::NoPermission, nullptr},
    {EROFS, FailureKind::ReadOnlyDrive, "it is on a disk that is read-only"},
    {ENOSPC, FailureKind::DiskFull, "its disk is full"},
    {EDQUOT, FailureKind::DiskFull, "your disk quota is used up"},
    {EFBIG, FailureKind::FileTooLarge, "the file is too large for its drive"},
    {EIO, FailureKind::DriveGone, nullptr},
    {ENODEV, FailureKind::DriveGone, "its drive is not there (was it removed?)"},
    {ENXIO, FailureKind::DriveGone, "its drive is not there (was it removed?)"},
    {ENOTCONN, FailureKind::DriveGone, "its drive is no longer connected (was it removed?)"},
    // A network drive's connection, not the drive itself.
    {ECONNABORTED, FailureKind::DriveGone, "the connection to its drive was lost"},
    {ECONNRESET, FailureKind::DriveGone, "the connection to its drive was lost"},
    {EINVAL, FailureKind::NameNotAllowed, kNameNotAllowed},
    {EILSEQ, FailureKind::NameNotAllowed, kNameNotAllowed},
    {ENAMETOOLONG, FailureKind::NameTooLong, "its name is too long for the drive"},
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

OsError OsError::diskFull()
{
    return OsError(ENOSPC);
}

FailureKind OsError::kind() const
{
    const Row* row = rowOf(m_code);
    return row ? row->kind : FailureKind::Other;
}

QString OsError::words(FileCall call) const
{
    if (m_code == EACCES)
        return call == FileCall::Write ? QStringLiteral("you have no permission to write there")
                                       : QStringLiteral("you have no permission to open it");
    const Row* row = rowOf(m_code);
    return row && row->words ? QString::fromLatin1(row->words) : systemText();
}

QString OsError::systemText() const
{
    // strerror() would answer in the user's language; this is the system's
    // English text, the same wherever the program runs.
    if (const char* text = ::strerrordesc_np(m_code))
        return QString::fromLatin1(text);
    return QStringLiteral("Unknown error %1").arg(m_code);
}
