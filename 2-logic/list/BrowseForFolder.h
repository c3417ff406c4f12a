#pragma once

#include <QString>

class QObject;
class UserInterface;

// The prompt of both folder dialogs, the output folder's and the scan's.
inline constexpr auto kBrowsePrompt = "Please select folder:";

// Module AddFolder: the folder browse dialog owned by `owner`, with the
// prompt and the start folder preselected. Returns the chosen folder ("/"
// for the root, others without a trailing separator), or empty on cancel.
QString BrowseForFolder(UserInterface& ui, QObject* owner, const QString& prompt,
                        const QString& startFolder);
