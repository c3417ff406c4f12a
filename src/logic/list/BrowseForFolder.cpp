/*
 * Hands the folder dialog to the user interface, owned by `owner`, and returns its answer
 * unchanged.
 */
#include "logic/list/BrowseForFolder.h"

#include "logic/contracts/UserInterface.h"

using namespace velloran;

QString BrowseForFolder(UserInterface& ui, QObject* owner, const QString& prompt,
                        const QString& startFolder)
{
    return ui.browseForFolder(owner, prompt, startFolder);
}
