#include "app/ProductIcon.h"

#include <QDir>

// Resources of a static library are not registered on their own; the macro
// has to be used outside any namespace. Registering twice is harmless.
static void RegisterIconResources()
{
    Q_INIT_RESOURCE(velloran_icons);
}

QIcon ProductIcon()
{
    RegisterIconResources();

    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& name :
         folder.entryList({QStringLiteral("velloran-*.png")}, QDir::Files, QDir::Name))
        icon.addFile(folder.filePath(name));
    return icon;
}
