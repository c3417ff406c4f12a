#pragma once

#include "logic/settings/SettingsStore.h"
#include "support/TempTree.h"

#include <QString>

namespace velloran {

// A settings store of the test's own, in a temporary folder: the real user's
// store is never read or written.
class TempSettings final
{
public:
    // The store's folder and file.
    QString folder() const { return m_tree.path(QLatin1String(SettingsStore::kApplication)); }
    QString file() const;
    // A store over that file.
    SettingsStore store() const { return SettingsStore(file()); }
    // Removes whatever the store or a test put there.
    void clear() const;

private:
    TempTree m_tree;
};

} // namespace velloran
