/*
 * Gives the window's controls what a screen reader needs: names for controls whose captions say
 * nothing, Return as a button press, and two accessible interfaces of its own.
 * installAccessibleInterfaces registers a factory once, and Qt then asks it about each object. The
 * factory hands out OptionButtonAccessible for option buttons and AnnouncementAccessible for
 * Announcement widgets, leaving every other class to Qt. An Announcement carries its text only in
 * its accessible name and is hidden and shown again to be spoken.
 */
#include "app/Accessibility.h"

#include "app/ProgressBar.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace velloran;

namespace {

// Drops each ampersand and steps past the character after it, so "&Save" gives "Save" and "A && B"
// gives "A & B".
QString withoutMnemonic(QString caption)
{
    // "&&" is a literal ampersand; a single one marks the mnemonic.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&')
            caption.remove(i, 1);
    }
    return caption;
}

class OptionButtonAccessible final : public QAccessibleWidget
{
public:
    explicit OptionButtonAccessible(QRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    // Reports the button as checkable, with its current check state, on top of what the widget
    // base reports.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    // Without an accessible name set, the caption serves as the name, with its mnemonic marker
    // removed.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return withoutMnemonic(button()->text());
        return QAccessibleWidget::text(t);
    }

    // Toggle is offered only while the button is enabled, ahead of the base actions.
    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != toggleAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!button()->isEnabled())
            return;
        button()->setFocus(Qt::OtherFocusReason);
        button()->click();
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

class AnnouncementAccessible final : public QAccessibleWidget
{
public:
    explicit AnnouncementAccessible(QWidget* announcement)
        : QAccessibleWidget(announcement, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

// Only these two class names get one of the program's interfaces; nullptr lets Qt choose its own.
QAccessibleInterface* accessibleInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("QRadioButton"))
        return new OptionButtonAccessible(static_cast<QRadioButton*>(object));
    if (className == QLatin1String(Announcement::staticMetaObject.className()))
        return new AnnouncementAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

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

void velloran::installAccessibleInterfaces()
{
    // A function-local static is initialized on the first call only, so the factory is installed
    // once.
    static const bool installed = (QAccessible::installFactory(accessibleInterface), true);
    Q_UNUSED(installed);
}

Announcement::Announcement(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Zero size, hidden, no focus and no mouse input: it exists only for assistive technology.
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcement::announce(const QString& text)
{
    // The name is set before the widget is shown, so the notification carries the new text.
    setAccessibleName(text);
    // A screen reader speaks a notification as it appears, wherever the
    // focus is; the same one appearing again is a new announcement.
    hide();
    show();
}

void Announcement::withdraw()
{
    hide();
}
