/*
 * Hands the folder browse dialog straight to the user interface object and returns its answer
 * unchanged.
 */
#include "list/BrowseForFolder.h"

#include "app/UserInterface.h"

QString BrowseForFolder(UserInterface& ui, QWidget* owner, const QString& prompt,
                        const QString& startFolder)
{
    return ui.browseForFolder(owner, prompt, startFolder);
}
