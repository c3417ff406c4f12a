#pragma once

#include <QString>

class QObject;

namespace velloran {
class UserInterface;
} // namespace velloran

namespace velloran {
// The prompt of both folder dialogs, the output folder's and the scan's.
inline constexpr auto kBrowsePrompt = "Please select folder:";
} // namespace velloran

// Module AddFolder: the folder browse dialog owned by `owner`, with the
// prompt and the start folder preselected. Returns the chosen folder ("/"
// for the root, others without a trailing separator), or empty on cancel.
QString BrowseForFolder(velloran::UserInterface& ui, QObject* owner, const QString& prompt,
                        const QString& startFolder);
