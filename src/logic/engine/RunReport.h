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
// shorter than their source. It only tells; it never reads the disk.
class RunReport final
{
public:
    // `item` names the source, or the row when its path could not be read.
    void addFailure(const QString& item, ItemFailure reason, const QString& folder = {});
    // A result saved without some of its source's tags; `lost` names them.
    void addPartlyTagged(const QString& source, const QStringList& lost = {});
    // A result saved though it holds less (or clearly more) than its source
    // promises; `savedAs` and `earlier` name it and the file it did not
    // replace, when it was saved beside one.
    void addDoubtful(const QString& source, double resultSeconds, double sourceSeconds,
                     const QString& savedAs = {}, const QString& earlier = {});
    // A result saved at `destination`; `savedAs` differs when it was renamed.
    void addSaved(const QString& source, const QString& destination, const QString& savedAs);
    // "Done.", then what went wrong, if anything.
    QString closingMessage(int itemCount) const;

private:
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
    struct Doubtful
    {
        QString source;
        double resultSeconds;
        double sourceSeconds;
        QString savedAs;
        QString earlier;
    };
    struct PartlyTagged
    {
        QString source;
        QStringList lost;
    };
    QList<PartlyTagged> m_partlyTagged;
    QList<Doubtful> m_short;
    QList<Doubtful> m_long;
};

} // namespace velloran
