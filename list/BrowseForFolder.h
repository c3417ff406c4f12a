#pragma once

#include <QString>

class QWidget;
class UserInterface;

// Module AddFolder: the folder browse dialog owned by `owner`, with the
// prompt and the start folder preselected. Returns the chosen folder ("/"
// for the root, others without a trailing separator), or empty on cancel.
QString BrowseForFolder(UserInterface& ui, QWidget* owner, const QString& prompt,
                        const QString& startFolder);
