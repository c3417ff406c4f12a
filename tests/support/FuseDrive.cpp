/*
 * Builds a 64 MiB image file in a temporary tree, formats it with the tools for the chosen kind
 * and mounts it through FUSE on the tree's "mnt" folder. Any step that fails stores a reason in
 * m_skipReason and returns, so a test checks isMounted before it uses the drive. The destructor
 * undoes only what succeeded: it unmounts a mounted drive and detaches an attached loop device.
 * run waits with no time limit and counts only a normal exit with code 0 as success.
 */
#include "support/FuseDrive.h"

#include <csignal>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace {
// 64 << 20 is 67,108,864 bytes (64 MiB), which fits in an int before it widens to qint64.
constexpr qint64 kImageBytes = 64 << 20;

// Returns the first program found neither on PATH nor in /sbin or /usr/sbin, or an empty string
// when all of them are found.
QString missingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty() &&
            QStandardPaths::findExecutable(program,
                                           {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")})
                .isEmpty())
            return program;
    }
    return {};
}
} // namespace

FuseDrive::FuseDrive(Kind kind, bool readOnly)
{
    // Checked first, so a run without root gets this reason even when other requirements are also
    // missing.
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("mounting a drive needs root");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_skipReason = QStringLiteral("there is no /dev/fuse");
        return;
    }
    const bool exfat = kind == Kind::ExFat;
    const QStringList tools = exfat ? QStringList{"mkfs.exfat", "mount.exfat-fuse", "losetup"}
                              : kind == Kind::Ntfs ? QStringList{"mkntfs", "lowntfs-3g"}
                                                   : QStringList{"mkfs.vfat", "fusefat"};
    if (const QString missing = missingProgram(tools); !missing.isEmpty()) {
        m_skipReason = missing + QStringLiteral(" is not installed");
        return;
    }
    const QString image = m_tree.path(QStringLiteral("drive.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(kImageBytes)) {
        m_skipReason = QStringLiteral("the drive image could not be made");
        return;
    }
    file.close();
    // The mount point must exist before any mount command is given root().
    m_tree.folder(QStringLiteral("mnt"));
    bool made = false;
    if (exfat) {
        QProcess losetup;
        // "-f --show" attaches the image to a free loop device and prints that device's name,
        // which formatting and mounting then use.
        losetup.start(QStringLiteral("losetup"), {"-f", "--show", image});
        losetup.waitForFinished(-1);
        m_loopDevice = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (losetup.exitCode() != 0 || m_loopDevice.isEmpty()) {
            m_skipReason = QStringLiteral("no loop device could be had");
            // Cleared so that the destructor does not try to detach a device that was never
            // attached.
            m_loopDevice.clear();
            return;
        }
        // Because of &&, the mount runs only after formatting has succeeded.
        made = run(QStringLiteral("mkfs.exfat"), {m_loopDevice}) &&
               run(QStringLiteral("mount.exfat-fuse"),
                   QStringList{"-o", readOnly ? "ro" : "rw"} + QStringList{m_loopDevice, root()});
    } else if (kind == Kind::Ntfs) {
        // These options make the drive blind to letter case and make it refuse Windows-forbidden
        // names; ",ro" is appended for a read-only drive.
        const QString options = QStringLiteral("ignore_case,windows_names") +
                                (readOnly ? QStringLiteral(",ro") : QString());
        made = run(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", image}) &&
               run(QStringLiteral("lowntfs-3g"), {"-o", options, image, root()});
    } else {
        made = run(QStringLiteral("mkfs.vfat"), {"-F", "32", image}) &&
               run(QStringLiteral("fusefat"),
                   QStringList{"-o", readOnly ? "ro" : "rw+", image, root()});
    }
    m_mounted = made;
    if (!made)
        m_skipReason = QStringLiteral("the drive could not be made or mounted");
}

FuseDrive::~FuseDrive()
{
    // Runs only if the mount succeeded; after pull() this may fail, and its result is ignored.
    if (m_mounted)
        run(QStringLiteral("umount"), {root()});
    if (!m_loopDevice.isEmpty())
        run(QStringLiteral("losetup"), {"-d", m_loopDevice});
}

bool FuseDrive::pull()
{
    // The FUSE process is the one whose arguments name the mount point.
    const QByteArray mountPoint = QFile::encodeName(root());
    // Non-numeric entries in /proc give toInt() 0 and are skipped below.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (pid.toInt() <= 0 || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds NUL-separated arguments, so an exact match on the mount path picks out the
        // FUSE process; the first match is killed.
        if (cmdline.readAll().split('\0').contains(mountPoint))
            return ::kill(pid.toInt(), SIGKILL) == 0;
    }
    return false;
}

bool FuseDrive::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
