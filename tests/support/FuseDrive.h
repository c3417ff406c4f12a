#pragma once

#include "support/TempTree.h"

#include <QString>

// A small drive of the kind users save their music to, mounted through FUSE
// for one test: exFAT (exfat-fuse on a loop device), FAT32 (fusefat) or NTFS
// as Windows sees it (lowntfs-3g, blind to letter case and refusing the names
// Windows refuses). It needs root and /dev/fuse; skipReason() says why there
// is none.
class FuseDrive final
{
public:
    enum class Kind
    {
        ExFat,
        Fat32,
        Ntfs,
    };
    explicit FuseDrive(Kind kind, bool readOnly = false);
    ~FuseDrive();
    FuseDrive(const FuseDrive&) = delete;
    FuseDrive& operator=(const FuseDrive&) = delete;

    bool isMounted() const { return m_mounted; }
    // Empty when mounted.
    const QString& skipReason() const { return m_skipReason; }
    // Ends the drive's FUSE process, as pulling the stick out would: every
    // call on the drive then fails.
    bool pull();
    // The drive's root, without a trailing separator.
    QString root() const { return m_tree.path(QStringLiteral("mnt")); }

private:
    bool run(const QString& program, const QStringList& arguments);

    TempTree m_tree;
    QString m_loopDevice;
    bool m_mounted = false;
    QString m_skipReason;
};
