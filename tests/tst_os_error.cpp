/*
 * Checks how OsError turns a system error number into a failure kind, a sentence for the user and
 * an ErrorNumber, and that each answer can depend on the kind of file call. The data-driven test
 * feeds one errno per row and compares all four results against the row's columns. The other tests
 * cover the cases a single row cannot show: the optional flag that makes a missing name a file,
 * words that change with the call, and the empty and errno-reading constructions.
 */
#include "platform/OsError.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <QtTest>

using namespace velloran;

// Each private slot is one test; a slot ending in _data fills the rows for the slot of the same
// name without it.
class TestOsError final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsWordsAndNumbers_data();
    void kindsWordsAndNumbers();
    void missingNameIsAFileOnlyWhenAsked();
    void permissionWordsFollowTheCall();
    void noErrorIsNoFailure();
};

void TestOsError::kindsWordsAndNumbers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("words"); // of a failed write
    // The two number columns differ only in the EACCES and EPERM rows: PermissionDenied for an
    // Access call, PathFileAccessError for a Write call.
    QTest::addColumn<int>("accessNumber");
    QTest::addColumn<int>("writeNumber");

    using K = FailureKind;
    namespace N = ErrorNumber;
    // Kept in variables because several codes share the same sentence, so those rows must compare
    // equal text.
    const QString gone = QStringLiteral("its drive is not there (was it removed?)");
    const QString badName = QStringLiteral("the drive does not allow its name");
    const QString connection = QStringLiteral("the connection to its drive was lost");
    QTest::newRow("ENOENT") << ENOENT << K::Missing << "it does not exist" << N::PathNotFound
                            << N::PathNotFound;
    QTest::newRow("ENOTDIR") << ENOTDIR << K::Missing << "a part of its path is not a folder"
                             << N::PathNotFound << N::PathNotFound;
    QTest::newRow("ELOOP") << ELOOP << K::Missing << "its path goes round a loop of symbolic links"
                           << N::PathNotFound << N::PathNotFound;
    QTest::newRow("EEXIST") << EEXIST << K::AlreadyExists << "it already exists"
                            << N::PathFileAccessError << N::PathFileAccessError;
    // The words are those of a failed write; a failed access of the same code gives different
    // words, as permissionWordsFollowTheCall shows.
    QTest::newRow("EACCES") << EACCES << K::NoPermission << "you have no permission to write there"
                            << N::PermissionDenied << N::PathFileAccessError;
    // Errors that mean several things keep the system's words.
    QTest::newRow("EPERM") << EPERM << K::NoPermission << "Operation not permitted"
                           << N::PermissionDenied << N::PathFileAccessError;
    // Its kind is ReadOnlyDrive, yet both calls report the generic PathFileAccessError number.
    QTest::newRow("EROFS") << EROFS << K::ReadOnlyDrive << "it is on a disk that is read-only"
                           << N::PathFileAccessError << N::PathFileAccessError;
    QTest::newRow("ENOSPC") << ENOSPC << K::DiskFull << "its disk is full" << N::DiskFull
                            << N::DiskFull;
    QTest::newRow("EDQUOT") << EDQUOT << K::DiskFull << "your disk quota is used up" << N::DiskFull
                            << N::DiskFull;
    // Its kind is FileTooLarge, distinct from DiskFull, but its numbers are DiskFull for both
    // calls.
    QTest::newRow("EFBIG") << EFBIG << K::FileTooLarge << "the file is too large for its drive"
                           << N::DiskFull << N::DiskFull;
    QTest::newRow("EIO") << EIO << K::DriveGone << "Input/output error" << N::DeviceIoError
                         << N::DeviceIoError;
    QTest::newRow("ENODEV") << ENODEV << K::DriveGone << gone << N::DeviceIoError
                            << N::DeviceIoError;
    QTest::newRow("ENXIO") << ENXIO << K::DriveGone << gone << N::DeviceIoError << N::DeviceIoError;
    QTest::newRow("ENOTCONN") << ENOTCONN << K::DriveGone
                              << "its drive is no longer connected (was it removed?)"
                              << N::DeviceIoError << N::DeviceIoError;
    QTest::newRow("ECONNABORTED") << ECONNABORTED << K::DriveGone << connection << N::DeviceIoError
                                  << N::DeviceIoError;
    QTest::newRow("ECONNRESET") << ECONNRESET << K::DriveGone << connection << N::DeviceIoError
                                << N::DeviceIoError;
    QTest::newRow("EINVAL") << EINVAL << K::NameNotAllowed << badName << N::PathFileAccessError
                            << N::PathFileAccessError;
    QTest::newRow("EILSEQ") << EILSEQ << K::NameNotAllowed << badName << N::PathFileAccessError
                            << N::PathFileAccessError;
    // A name that is too long is reported by number as PathNotFound, the same as a missing path.
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << K::NameTooLong
                                  << "its name is too long for the drive" << N::PathNotFound
                                  << N::PathNotFound;
    // Any other error: the system's own English description, whatever the locale.
    QTest::newRow("EBUSY") << EBUSY << K::Other << "Device or resource busy"
                           << N::PathFileAccessError << N::PathFileAccessError;
    // A code outside every row above still counts as failed, falls to Other and keeps the system's
    // generic text, which carries the number itself.
    QTest::newRow("unknown") << 9999 << K::Other << "Unknown error 9999" << N::PathFileAccessError
                             << N::PathFileAccessError;
}

void TestOsError::kindsWordsAndNumbers()
{
    QFETCH(int, code);
    const OsError error(code);
    // Every row has a nonzero code, so every row must count as a failure.
    QVERIFY(error.failed());
    QTEST(error.kind(), "kind");
    // Only Write words are checked here; the words depend on the call.
    QTEST(error.words(FileCall::Write), "words");
    QTEST(errorNumberFor(error, FileCall::Access), "accessNumber");
    QTEST(errorNumberFor(error, FileCall::Write), "writeNumber");
}

void TestOsError::missingNameIsAFileOnlyWhenAsked()
{
    // With the third argument true, ENOENT on Access becomes FileNotFound instead of the
    // PathNotFound that the table expects without it.
    QCOMPARE(errorNumberFor(OsError(ENOENT), FileCall::Access, true), ErrorNumber::FileNotFound);
    // A file on the way where a folder should be leaves the path missing.
    QCOMPARE(errorNumberFor(OsError(ENOTDIR), FileCall::Access, true), ErrorNumber::PathNotFound);
}

void TestOsError::permissionWordsFollowTheCall()
{
    // With Access the permission sentence speaks of opening, where the Write row speaks of writing
    // there.
    QCOMPARE(OsError(EACCES).words(FileCall::Access), "you have no permission to open it");
    QCOMPARE(OsError(EROFS).words(FileCall::Access), "it is on a disk that is read-only");
    // EPERM keeps the system's own words for both calls.
    QCOMPARE(OsError(EPERM).words(FileCall::Access), "Operation not permitted");
}

void TestOsError::noErrorIsNoFailure()
{
    // A default OsError holds no error and must not count as a failure.
    QVERIFY(!OsError().failed());
    // last() reads errno when it is called, so errno is set immediately before, with no call in
    // between that could change it.
    errno = EIO;
    QCOMPARE(OsError::last().kind(), FailureKind::DriveGone);
}

QTEST_GUILESS_MAIN(TestOsError)
#include "tst_os_error.moc"
