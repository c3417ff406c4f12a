#include "logic/engine/ResultNames.h"

#include "logic/fsutil/PathFunctions.h"
#include "platform/FileStatus.h"
#include "platform/Listings.h"

#include <QFileInfo>

using namespace velloran;

namespace {
// The same file under any spelling of its path; the path itself when it
// cannot be resolved.
QString sourceKey(const QString& source)
{
    const QString path = QFileInfo(source).canonicalFilePath();
    return path.isEmpty() ? source : path;
}
} // namespace

QString ResultNames::freeNumberedName(const QString& destination) const
{
    const QString stem = RemoveExtension(destination);
    for (int k = 2;; ++k) {
        const QString candidate = stem + QStringLiteral(" (%1).mp3").arg(k);
        if (!savedAt(candidate) && !linkStatus(candidate).exists())
            return candidate;
    }
}

bool ResultNames::onItsFirstDrive(const QString& folder, quint64 drive)
{
    const auto known = m_drives.constFind(folder);
    if (known == m_drives.constEnd()) {
        m_drives.insert(folder, drive);
        return true;
    }
    return *known == drive;
}

void ResultNames::addSaved(const QString& source, const QString& savedAs)
{
    if (!m_saved.contains(savedAs))
        m_savedFolded.insert(savedAs.toCaseFolded(), savedAs);
    m_saved.insert(savedAs, sourceKey(source));
}

std::optional<QString> ResultNames::savedAt(const QString& path) const
{
    if (m_saved.contains(path))
        return path;
    const QList<QString> spellings = m_savedFolded.values(path.toCaseFolded());
    if (spellings.isEmpty())
        return std::nullopt;
    // The drive decides what a name is. Names that lead to one file (device
    // and inode) are one: NTFS's driver answers so, and its listing spells
    // every name in lower case when it ignores case. exFAT's and FAT's drivers
    // give each spelling an inode of its own, but there a name that leads to a
    // file though its folder lists no entry spelled so is another spelling of
    // one it lists. When the drive cannot answer, the name counts as its own.
    const FileStatus there = linkStatus(path);
    if (!there.exists())
        return std::nullopt;
    for (const QString& spelling : spellings) {
        if (linkStatus(spelling).id == there.id)
            return spelling;
    }
    const Expected<bool> listed = listsName(GetFolderPart(path), GetFileName(path));
    if (!listed || *listed)
        return std::nullopt;
    return spellings.first();
}

QString ResultNames::uniqueDestination(const QString& destination, const QString& source) const
{
    // A source converted again replaces its own earlier result.
    const QString key = sourceKey(source);
    const std::optional<QString> there = savedAt(destination);
    if (!there || m_saved.value(*there) == key)
        return destination;
    // Another source's result of this run has this name: keep both, and never
    // take the name of a file that was there before the run.
    const QString stem = RemoveExtension(destination);
    for (int k = 2;; ++k) {
        const QString candidate = stem + QStringLiteral(" (%1).mp3").arg(k);
        const std::optional<QString> saved = savedAt(candidate);
        if (saved ? m_saved.value(*saved) == key : !linkStatus(candidate).exists())
            return candidate;
    }
}
