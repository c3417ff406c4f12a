#pragma once

#include <optional>
#include <QHash>
#include <QMultiHash>
#include <QString>

namespace velloran {

// The names the results of one run take: two sources never share one, and a
// file that was there before the run is never taken for a result of it.
class ResultNames final
{
public:
    // Where the result of `source` goes: the destination itself, unless a
    // result of another source was saved there in this run (on a drive that
    // ignores letter case, under any spelling); then the first "name (k).mp3"
    // that is neither on disk nor a result of this run.
    QString uniqueDestination(const QString& destination, const QString& source) const;
    // The first "name (k).mp3", k from 2, that is neither on disk nor a result
    // of this run: where a doubtful result goes beside an earlier file.
    QString freeNumberedName(const QString& destination) const;
    // The result of `source` was saved as `savedAs`.
    void addSaved(const QString& source, const QString& savedAs);
    // Whether the folder still lies on the drive it lay on when the run first
    // saved there; the first time, that drive is remembered. A drive taken
    // out leaves the bare folder it was mounted on, on another drive.
    bool onItsFirstDrive(const QString& folder, quint64 drive);

private:
    // The result of this run that `path` leads to, if any.
    std::optional<QString> savedAt(const QString& path) const;

    // Each saved result and the source it came from.
    QHash<QString, QString> m_saved;
    // The saved results by their case-folded paths.
    QMultiHash<QString, QString> m_savedFolded;
    // The drive of each folder saved to.
    QHash<QString, quint64> m_drives;
};

} // namespace velloran
