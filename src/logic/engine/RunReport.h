#pragma once

#include "logic/engine/ItemFailure.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

namespace velloran {

// What one click of "Start Converting" has to tell at its end: the items that
// produced no MP3, the results saved under a new name, without some tags or
// shorter than their source.
class RunReport final
{
public:
    // `item` names the source, or the row when its path could not be read.
    void addFailure(const QString& item, ItemFailure reason, const QString& folder = {});
    // A result saved without some of its source's tags; `lost` names them.
    void addPartlyTagged(const QString& source, const QStringList& lost = {});
    // A result saved though it holds less than its source promises.
    void addShort(const QString& source, double resultSeconds, double sourceSeconds);
    // A result saved at `destination`; `savedAs` differs when it was renamed.
    void addSaved(const QString& source, const QString& destination, const QString& savedAs);
    // Where the result of `source` goes: the destination itself, unless a
    // result of another source was saved there in this run (on a drive that
    // ignores letter case, under any spelling); then the first "name (k).mp3"
    // that is neither on disk nor a result of this run.
    QString uniqueDestination(const QString& destination, const QString& source) const;
    // "Done.", then what went wrong, if anything.
    QString closingMessage(int itemCount) const;

private:
    // The result of this run that `path` leads to, if any.
    std::optional<QString> savedAt(const QString& path) const;

    struct Failure
    {
        QString item;
        ItemFailure reason;
        QString folder;
    };
    struct Renamed
    {
        QString source;
        QString savedAs;
    };
    QList<Failure> m_failures;
    QList<Renamed> m_renamed;
    struct Short
    {
        QString source;
        double resultSeconds;
        double sourceSeconds;
    };
    struct PartlyTagged
    {
        QString source;
        QStringList lost;
    };
    QList<PartlyTagged> m_partlyTagged;
    QList<Short> m_short;
    // Each saved result and the source it came from.
    QHash<QString, QString> m_saved;
    // The saved results by their case-folded paths.
    QMultiHash<QString, QString> m_savedFolded;
};

} // namespace velloran
