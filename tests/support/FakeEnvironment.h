#pragma once

#include "platform/Environment.h"
#include "support/TempTree.h"

#include <functional>
#include <QHash>

namespace velloran {

// A machine of the test's own: variables, folders, clock, draw and event pass
// as the test sets them. The temporary and desktop folders are
// folders of a private tree unless a test names others, so nothing reaches the
// real user's.
class FakeEnvironment final : public Environment
{
    // First, so that the folders below can be made in it.
    TempTree m_tree;

public:
    FakeEnvironment()
        : tempFolder(m_tree.folder(QStringLiteral("tmp"))),
          desktop(m_tree.folder(QStringLiteral("Desktop")) + u'/')
    {
    }

    QHash<QString, QString> variables;
    QString folder;
    QString interpreter = QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd");
    QString tempFolder;
    QString desktop;
    int seconds = 0;
    double draw = 0.5;
    int seededWith = -1;
    EventPass events;

    QString variable(const QString& name) const override { return variables.value(name); }
    QString programFolder() const override { return folder; }
    QString interpreterPath() const override { return interpreter; }
    QString temporaryFolder() const override { return tempFolder; }
    QString desktopFolder() const override { return desktop; }
    int secondsSinceMidnight() const override { return seconds; }
    double random() override { return draw; }
    void seedRandom(int seed) override { seededWith = seed; }
    EventPass& eventPass() override { return events; }
};

} // namespace velloran
