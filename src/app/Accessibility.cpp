#include "app/Accessibility.h"

#include "app/ProgressBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace velloran;

void velloran::nameForAssistiveTechnology(const ControlsWithoutNames& controls)
{
    controls.fileList->setAccessibleName(QStringLiteral("Files to convert"));
    controls.outputFolder->setAccessibleName(QStringLiteral("Output folder"));
    const auto browse = QStringLiteral("Browse for the output folder");
    controls.browse->setAccessibleName(browse);
    // A sighted user learns the same from the pointer.
    controls.browse->setToolTip(browse);
    controls.progress->setAccessibleName(QStringLiteral("Conversion progress"));
}

void velloran::pressButtonsOnEnter(QWidget& window)
{
    // Outside a dialog a button takes only Space; auto-default adds Return
    // and Enter, and without a default button nothing else changes.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        button->setAutoDefault(true);
}
