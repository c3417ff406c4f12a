#pragma once

#include "platform/LinuxShell.h"

#include <QList>

namespace velloran {

// The real shell, watched: it times each script from its launch to the moment
// the program sees it has ended, and converts each staged file once more with
// the tools run directly: the baseline the program's time is compared with,
// measured side by side under the same load. The direct conversion runs just
// before the script for one item and just after it for the next, so that
// neither side always goes first.
class PairedShell final : public Shell
{
public:
    struct Script
    {
        qint64 directNs = 0; // the tools run directly on the same file
        qint64 directProcessorNs = 0;
        qint64 launchedAt = 0; // the launch asked for
        qint64 endSeenAt = 0;  // the first status read that found it ended
    };

    // `directFolder` is where the direct conversions run; empty for none.
    explicit PairedShell(QString directFolder);

    ShellLaunch execute(quintptr ownerWindow, const QString& verb, const QString& file,
                        const QString& parameters, const QString& folder,
                        qint32 showCommand) override;

    const QList<Script>& scripts() const { return m_scripts; }
    qint64 directTotalNs() const;
    qint64 directProcessorNs() const;
    qint64 scriptTotalNs() const;
    bool directFailed() const { return m_directFailed; }

    // Called by the watched process the first time it is found ended.
    void scriptEnded(qsizetype index);

private:
    void convertDirectly(qsizetype index);

    LinuxShell m_real;
    QString m_directFolder;
    QList<Script> m_scripts;
    bool m_directFailed = false;
};

} // namespace velloran
