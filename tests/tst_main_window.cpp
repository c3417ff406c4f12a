/*
 * Qt Test cases for the main window, run against a fresh WindowFixture and an emptied settings
 * store for each test. They check the designed layout, converted from twips and scaled by the
 * window's layoutScale. They also cover accessible names and events, the keys that press buttons,
 * how focus shows and its contrast, and readability under a dark palette. The pure placement
 * functions framePosition and layoutScale are tested directly. The rest covers how the output
 * options and folder text are read from the store, written back and reported when writing fails.
 * The helpers twips, luminance and textContrast turn designed units and pixel colours into the
 * numbers the assertions compare. AccessibleEvents captures what the window announces while one is
 * alive.
 */
#include "app/Accessibility.h"
#include "app/Form1.h"
#include "app/ProgramStyle.h"
#include "app/ProgressBar.h"
#include "app/WindowPlacement.h"
#include "logic/contracts/ErrorTrap.h"
#include "platform/Environment.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"
#include "support/WindowFixture.h"

#include <cmath>
#include <cstdlib>
#include <QAccessible>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QTreeView>
#include <QtTest>

using namespace velloran;

namespace {

// A designed rectangle in twips, 15 to a pixel, on a window shrunk by `scale`.
QRect twips(int left, int top, int width, int height, qreal scale = 1)
{
    // Each value is rounded separately. For example, a width of 7800 twips is 520 pixels at scale
    // 1, and at 0.73 it is qRound(379.6) = 380.
    const auto pixels = [scale](int value) { return qRound(value * scale / 15.0); };
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

QString captionOf(const QWidget* widget)
{
    // Buttons and option buttons give their text, frames their title and the progress bar its
    // text(). Anything else, such as the line edit or the tree view, gives an empty string, which
    // the layout rows expect as their caption.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
        return frame->title();
    if (const auto* bar = qobject_cast<const QProgressBar*>(widget))
        return bar->text();
    return {};
}

double luminance(QColor colour)
{
    // Turns one sRGB channel in 0..1 into linear light: a straight division below the knee, a 2.4
    // power curve above it.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add to 1, so white gives 1.0 and black 0.0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The contrast of the strongest text pixel in `area` against the area's most
// common colour, its background.
double textContrast(const QImage& image, const QRect& area)
{
    // Counts every pixel colour in the area, with its bottom and right edges included, as QRect's
    // bottom() and right() are the last pixel inside.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // counts.value of an absent key is 0, so the first colour with any count replaces the starting
    // key. Among colours with equal counts, the one met first in hash order wins.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const double backgroundLight = luminance(QColor(background));
    // Starting at 1, the background against itself, an area of one colour scores 1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double light = luminance(QColor(it.key()));
        // The brighter luminance plus 0.05 over the darker plus 0.05. White on black gives 1.05 /
        // 0.05 = 21.
        best = std::max(best, (std::max(light, backgroundLight) + 0.05) /
                                  (std::min(light, backgroundLight) + 0.05));
    }
    return best;
}

// A dark desktop scheme, as KDE's Breeze Dark sets it.
QPalette darkScheme()
{
    // setColor without a colour group sets the role in every group. Only disabled window text is
    // then given its own grey.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x23, 0x26));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Base, QColor(0x14, 0x16, 0x18));
    dark.setColor(QPalette::AlternateBase, QColor(0x1d, 0x1f, 0x22));
    dark.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Button, QColor(0x29, 0x2c, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x71, 0x73));
    return dark;
}

// The location part of an error box text for failures raised while options are restored at
// start-up. It builds the expected message, and it is also the tag handed to the ErrorTrap in
// restoreClearsAShownChoice.
const QString kFormLoadTag = QStringLiteral("in Kestrune2021/08/31.Form1.Form_Load ");

// What assistive technology is told of, while a test listens: changes of
// description with the new one, and objects shown with their names.
class AccessibleEvents final
{
public:
    // The record is static, so it is emptied here. Only events raised after construction are
    // heard, and two instances alive at once would share one record.
    AccessibleEvents()
    {
        s_heard.clear();
        // installUpdateHandler returns the handler it replaces, which the destructor puts back.
        m_previous = QAccessible::installUpdateHandler(&record);
    }
    // Restores the earlier handler even when a QCOMPARE returns early from the test.
    ~AccessibleEvents() { QAccessible::installUpdateHandler(m_previous); }
    // Copying is deleted so the earlier handler is put back exactly once.
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // Returns, in the order heard, every text recorded for this object, duplicates included, so a
    // test can count announcements.
    static QStringList of(const QObject* object)
    {
        QStringList heard;
        for (const auto& [source, text] : std::as_const(s_heard))
            if (source == object)
                heard << text;
        return heard;
    }

private:
    // Events are not passed on to the earlier handler while this one is installed.
    static void record(QAccessibleEvent* event)
    {
        const QAccessibleInterface* access = event->accessibleInterface();
        // Events whose object has no accessible interface carry no text to read, so they are
        // dropped.
        if (!access)
            return;
        // A description change records the new description and a show records the name. Every
        // other event type is ignored.
        if (event->type() == QAccessible::DescriptionChanged)
            s_heard.append({event->object(), access->text(QAccessible::Description)});
        else if (event->type() == QAccessible::ObjectShow)
            s_heard.append({event->object(), access->text(QAccessible::Name)});
    }

    // Static, because the update handler is a plain function pointer that cannot carry an
    // instance.
    inline static QList<std::pair<const QObject*, QString>> s_heard;
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Centred on one axis where it fits, else starting at the area's start.
bool placedOnAxis(int start, int length, int areaStart, int areaLength)
{
    // Twice the distance between the centres: the frame may be a little
    // larger than the inside it was centred by.
    return length <= areaLength ? std::abs(2 * (start - areaStart) + length - areaLength) <= 4
                                : start == areaStart;
}

} // namespace

// Qt Test calls init before and cleanup after every slot, including each data row, so each row
// builds its own fixture and window.
class TestMainWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fixture.reset(); }

    void controlLayout_data();
    void controlLayout();
    void windowAfterStart();
    void progressBarShowsItsTextVerbatim();
    void controlsAreNamedForAssistiveTechnology_data();
    void controlsAreNamedForAssistiveTechnology();
    void everyControlHasAnAccessibleName();
    void progressTextChangesAreAnnounced();
    void eachFileIsAnnouncedWhereverTheFocusIs();
    void buttonsPressOnEnter_data();
    void buttonsPressOnEnter();
    void emptyListShowsItsFocus();
    void framePosition_data();
    void framePosition();
    void groupBoxFramesMatchFusion();
    void darkSchemeKeepsTextReadable_data();
    void darkSchemeKeepsTextReadable();
    void focusStandsOutThreeToOne_data();
    void focusStandsOutThreeToOne();

    void firstStartWithEmptyStore();
    void storedOptionsAreRestored_data();
    void storedOptionsAreRestored();
    void restoreClearsAShownChoice();
    void optionClicksStoreAndSwitchTheFolderEntry();
    void typedFolderIsStoredAndSurvivesRestart();
    void browseForOutputFolder_data();
    void browseForOutputFolder();
    void browserStartsAtLastPickedFolder();
    void storeFailuresInUntrappedHandlersAreReported();
    void desktopFolder_data();
    void desktopFolder();

private:
    // Calling it again within a test builds the window anew from the same store, which the restart
    // checks rely on.
    Form1& start() { return m_fixture->start(); }
    template <class Widget> Widget* control(const char* name) const
    {
        return m_fixture->control<Widget>(name);
    }
    // The "<absent>" default tells a missing key apart from a stored empty string, which
    // typedFolderIsStoredAndSurvivesRestart expects after deleting the text.
    QString stored(const QString& key) const
    {
        return m_fixture->settings.read(key, QStringLiteral("<absent>"));
    }

    TempSettings m_settings;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestMainWindow::init()
{
    m_settings.clear();
    m_fixture = std::make_unique<WindowFixture>(m_settings.file());
}

// Each row names a control, its parent widget, its designed rectangle in twips relative to that
// parent, its caption and its designed font size in points. Text1 and PushButton4 sit inside
// Frame1, which sits inside Frame5.
void TestMainWindow::controlLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<qreal>("points");
    // Buttons are designed at 11.25 points, every other control at 9.
    const qreal button = 11.25;
    // In twips, as designed; the window may be shrunk to fit a small screen.
    QTest::newRow("ListView1") << "ListView1"
                               << "Form1" << QRect(120, 120, 7800, 2535) << "" << 9.0;
    QTest::newRow("PushButton1") << "PushButton1"
                                 << "Form1" << QRect(120, 2750, 3840, 405) << "Add OGG File(s)"
                                 << button;
    QTest::newRow("PushButton3") << "PushButton3"
                                 << "Form1" << QRect(4080, 2750, 3840, 405)
                                 << "Add All OGG File(s) In Folder" << button;
    QTest::newRow("PushButton7") << "PushButton7"
                                 << "Form1" << QRect(120, 3260, 3840, 405) << "Clear List"
                                 << button;
    QTest::newRow("PushButton8") << "PushButton8"
                                 << "Form1" << QRect(4080, 3260, 3840, 405)
                                 << "Load Sample/Example Files" << button;
    QTest::newRow("Frame5") << "Frame5"
                            << "Form1" << QRect(120, 3720, 7800, 1815) << "Save Option" << 9.0;
    QTest::newRow("Option1") << "Option1"
                             << "Frame5" << QRect(240, 300, 3615, 255)
                             << "Save results to this folder:" << 9.0;
    QTest::newRow("Frame1") << "Frame1"
                            << "Frame5" << QRect(480, 510, 6840, 810) << "" << 9.0;
    QTest::newRow("Text1") << "Text1"
                           << "Frame1" << QRect(240, 300, 5670, 345) << "" << 9.0;
    QTest::newRow("PushButton4") << "PushButton4"
                                 << "Frame1" << QRect(6000, 300, 600, 345) << "..." << button;
    QTest::newRow("Option2") << "Option2"
                             << "Frame5" << QRect(240, 1410, 3615, 255)
                             << "Save results in folder of original file" << 9.0;
    QTest::newRow("PushButton2") << "PushButton2"
                                 << "Form1" << QRect(120, 5650, 7800, 405) << "Start Converting"
                                 << button;
    QTest::newRow("ProgressBar1") << "ProgressBar1"
                                  << "Form1" << QRect(120, 6170, 7800, 405) << "Progress Bar"
                                  << 9.0;
}

void TestMainWindow::controlLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(qreal, points);
    // The scale is known only once the window is built, so start comes first. Geometry and font
    // size are both expected at this scale.
    const qreal scale = start().layoutScale();
    const QWidget* widget = control<QWidget>(name.toLatin1().constData());
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(),
             twips(geometry.x(), geometry.y(), geometry.width(), geometry.height(), scale));
    QCOMPARE(captionOf(widget), caption);
    QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
    QVERIFY(widget->font().bold());
    // The point size scales exactly, for example 9 points at a scale of 0.73 is 6.57.
    QCOMPARE(widget->font().pointSizeF(), points * scale);
    QVERIFY(widget->isVisible());
    // Shrunk or not, a button's caption is whole.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // The room is the contents rectangle the current style gives the button, so the check
        // follows whichever style is active.
        QStyleOptionButton option;
        option.initFrom(button);
        const bool isOption = qobject_cast<const QRadioButton*>(button);
        const QRect room = button->style()->subElementRect(isOption ? QStyle::SE_RadioButtonContents
                                                                    : QStyle::SE_PushButtonContents,
                                                           &option, button);
        const QFontMetrics metrics(button->font());
        // On failure the message gives the caption's width and height against the room's width and
        // height.
        QVERIFY2(metrics.horizontalAdvance(caption) <= room.width() &&
                     metrics.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 wide, %2 high in %3x%4")
                                .arg(metrics.horizontalAdvance(caption))
                                .arg(metrics.height())
                                .arg(room.width())
                                .arg(room.height())));
    }
}

void TestMainWindow::windowAfterStart()
{
    Form1& window = start();
    QCOMPARE(window.windowTitle(), QStringLiteral("Velloran"));
    QCOMPARE(m_fixture->applicationTitle.text(), QStringLiteral("Velloran"));
    QVERIFY(!window.windowIcon().isNull());
    const qreal scale = window.layoutScale();
    // 8040 by 6690 twips is 536 by 446 pixels at scale 1.
    QCOMPARE(window.size(), twips(0, 0, 8040, 6690, scale).size());
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.size());
    QCOMPARE(window.maximumSize(), window.size());
    QCOMPARE(window.font().pointSizeF(), 9.0 * scale);
    // As designed where the screen takes it; else shrunk, by no more than it
    // must, to fit whole in the work area, centred (the runs at a scale of 2,
    // and 1366x768 at 2).
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The frame's extra size is the title bar and borders around the client area.
    const QSize frameExtra = frame.size() - window.size();
    // At scale 1 the frame may still overrun the work area. Any shrunk window must lie wholly
    // inside it.
    QVERIFY2(scale == 1 || available.contains(frame),
             qPrintable(QStringLiteral("frame %1x%2 at %3,%4 at a scale of %5")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(frame.left())
                            .arg(frame.top())
                            .arg(scale)));
    QVERIFY(available.contains(frame.topLeft()));
    // The design fits when the work area holds 536 by 446 plus the frame's extra in each
    // direction. The window must keep scale 1 exactly in that case.
    const bool designFits = available.width() >= 536 + frameExtra.width() &&
                            available.height() >= 446 + frameExtra.height();
    QCOMPARE(scale == 1, designFits);
    // Before the first show the frame is guessed: a title bar of 42 device pixels.
    const int guess = qCeil(42 / window.devicePixelRatio()) + 8;
    // Grown by the guess, a shrunk frame must overrun the work area on at least one axis, or it
    // was shrunk further than needed.
    if (!designFits)
        QVERIFY2(frame.width() + guess > available.width() ||
                     frame.height() + guess > available.height(),
                 "shrunk more than the screen needs");
    // placedOnAxis allows 2 pixels of slack in centring and needs the frame at the area's start on
    // an axis it overruns.
    QVERIFY(placedOnAxis(frame.left(), frame.width(), available.left(), available.width()));
    QVERIFY(placedOnAxis(frame.top(), frame.height(), available.top(), available.height()));
    for (const char* name : {"Form1", "Frame5", "Frame1", "Option1", "Option2"}) {
        const QWidget* widget = name == QLatin1String("Form1") ? &window : control<QWidget>(name);
        // The window, both frames and both option buttons paint a white background whatever the
        // system palette is.
        QCOMPARE(widget->palette().color(QPalette::Window), QColor(Qt::white));
    }
    QCOMPARE(window.busySigns().MousePointer(), PointerShape::Default);
    QVERIFY(!window.busySigns().ConvertBusy());
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestMainWindow::progressBarShowsItsTextVerbatim()
{
    Form1& window = start();
    ProgressBar* bar = window.progressBar();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(bar->isTextVisible());
    // setProgress rounds rather than truncates: 33.33 becomes 33 and 66.67 becomes 67.
    bar->setProgress(100.0 / 3);
    QCOMPARE(bar->value(), 33);
    bar->setProgress(200.0 / 3);
    QCOMPARE(bar->value(), 67);
    // %p and %v are shown as typed, not replaced by a percentage or value as a QProgressBar format
    // would be.
    bar->setText(QStringLiteral("Processing: 100%p %v.ogg"));
    QCOMPARE(bar->text(), QStringLiteral("Processing: 100%p %v.ogg"));
}

void TestMainWindow::controlsAreNamedForAssistiveTechnology_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("list") << "ListView1"
                          << "Files to convert";
    QTest::newRow("folder box") << "Text1"
                                << "Output folder";
    QTest::newRow("browse button") << "PushButton4"
                                   << "Browse for the output folder";
    QTest::newRow("progress bar") << "ProgressBar1"
                                  << "Conversion progress";
    QTest::newRow("a captioned button keeps its caption") << "PushButton2"
                                                          << "Start Converting";
}

void TestMainWindow::controlsAreNamedForAssistiveTechnology()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    start();
    QWidget* widget = control<QWidget>(name.toLatin1().constData());
    // For the captioned button the accessible name is its caption, so only uncaptioned controls
    // need a name set.
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
             accessibleName);
}

// Walks the window as a screen reader does: nothing it can focus, and not the
// bar, is announced by its role alone.
void TestMainWindow::everyControlHasAnAccessibleName()
{
    Form1& window = start();
    // A row is added so the list's row items are part of the walk too.
    window.fileList().append(QStringLiteral("/music/a.ogg"));
    // Depth first, using the list as a stack. Children are queued before the filter, so
    // unfocusable containers are still walked into.
    QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&window)};
    QStringList unnamed;
    QStringList reached;
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeLast();
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
        // Only focusable nodes and the progress bar have to be named. Labels and frames are
        // skipped.
        if (!node->state().focusable && node->role() != QAccessible::ProgressBar)
            continue;
        // A node without a QObject is reported by its role number, so an unnamed row would still
        // show in the failure text.
        const QString name =
            node->object() ? node->object()->objectName() : QString::number(int(node->role()));
        (node->text(QAccessible::Name).isEmpty() ? unnamed : reached) << name;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
    reached.sort();
    // Sorted, since the walk order depends on the child order of each node.
    QCOMPARE(reached, (QStringList{"ListView1", "Option1", "Option2", "ProgressBar1", "PushButton1",
                                   "PushButton2", "PushButton3", "PushButton4", "PushButton7",
                                   "PushButton8", "Text1"}));
    // The browse button's tooltip gives sighted users the same words its accessible name gives a
    // screen reader.
    QCOMPARE(control<QPushButton>("PushButton4")->toolTip(),
             QStringLiteral("Browse for the output folder"));
}

// A screen reader hears the bar's text as each item starts, once for each.
void TestMainWindow::progressTextChangesAreAnnounced()
{
    // Asked to serve without a screen reader (the run on Xvfb), the bridge
    // comes on once it has found the accessibility bus.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QTRY_VERIFY(QAccessible::isActive());
    Form1& window = start();
    ProgressBar* bar = window.progressBar();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(access->role(), QAccessible::ProgressBar);
    // Before any run, the bar's description is its default text.
    QCOMPARE(access->text(QAccessible::Description), QStringLiteral("Progress Bar"));
    // Listening begins only after start, so only the changes below are recorded.
    const AccessibleEvents events;
    bar->setText(QStringLiteral("Processing: a.ogg"));
    bar->setText(QStringLiteral("Processing: 100%p b.ogg"));
    // The same text again must raise no event, so two announcements are expected for three calls.
    bar->setText(QStringLiteral("Processing: 100%p b.ogg"));
    QCOMPARE(access->text(QAccessible::Description), QStringLiteral("Processing: 100%p b.ogg"));
    // The state checks above run on every platform. Only the event check needs the bridge.
    if (!QAccessible::isActive())
        QSKIP("This platform has no accessibility bridge, so no events; the run on Xvfb has one");
    QCOMPARE(AccessibleEvents::of(bar), (QStringList{QStringLiteral("Processing: a.ogg"),
                                                     QStringLiteral("Processing: 100%p b.ogg")}));
}

// The bar is never focused, so a screen reader does not read its changes:
// each file is also a notification that appears, wherever the focus is. Two
// files of one name are two announcements; the run's end withdraws it.
void TestMainWindow::eachFileIsAnnouncedWhereverTheFocusIs()
{
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QTRY_VERIFY(QAccessible::isActive());
    Form1& window = start();
    // The announcement is a hidden child of the window, found by type, not by name.
    const auto* announcement = window.findChild<Announcement*>();
    QVERIFY(announcement);
    QAccessibleInterface* access =
        QAccessible::queryAccessibleInterface(const_cast<Announcement*>(announcement));
    QCOMPARE(access->role(), QAccessible::Notification);
    // It stays hidden until the first file's text arrives.
    QVERIFY(access->state().invisible);
    const AccessibleEvents events;
    ConversionRun& run = window.application().conversion();
    const QStringList texts{QStringLiteral("Processing: a.ogg"),
                            QStringLiteral("Processing: b.ogg"),
                            QStringLiteral("Processing: b.ogg")};
    for (const QString& text : texts) {
        // The signal is raised directly, so no conversion runs. The announcement must follow the
        // signal alone.
        Q_EMIT run.progressTextChanged(text);
        QCOMPARE(access->text(QAccessible::Name), text);
        QVERIFY(!access->state().invisible);
    }
    // The idle text ends the run and must hide the announcement again.
    Q_EMIT run.progressTextChanged(QLatin1String(kProgressIdleText));
    QVERIFY(access->state().invisible);
    if (!QAccessible::isActive())
        QSKIP("This platform has no accessibility bridge, so no events; the run on Xvfb has one");
    // Each of the three texts, the repeated one included, is heard once.
    QCOMPARE(AccessibleEvents::of(announcement), texts);
}

void TestMainWindow::buttonsPressOnEnter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* name : {"PushButton1", "PushButton3", "PushButton7", "PushButton8",
                             "PushButton4", "PushButton2"}) {
        // Each button is tried twice, with Return and with keypad Enter, which arrives with
        // KeypadModifier set.
        QTest::addRow("%s, Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", name)
            << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TestMainWindow::buttonsPressOnEnter()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    start();
    auto* button = control<QPushButton>(name.toLatin1().constData());
    button->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // One key press gives exactly one click.
    QCOMPARE(clicks.size(), 1);
}

// The window starts with the focus on the empty list, which has no row to
// show it on and frames itself instead; a row, or the focus elsewhere, takes
// the frame away.
void TestMainWindow::emptyListShowsItsFocus()
{
    Form1& window = start();
    // Focus lands only in an active window, so the test waits for activation before checking where
    // focus is.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* list = control<QTreeView>("ListView1");
    QTRY_COMPARE(QApplication::focusWidget(), list);
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    // Samples the middle pixel of each of the viewport's four edges, where a focus frame would be
    // drawn.
    const auto edges = [list] {
        const QImage image = list->viewport()->grab().toImage();
        const int middleX = image.width() / 2;
        const int middleY = image.height() / 2;
        return QList<QColor>{image.pixelColor(middleX, 0), image.pixelColor(0, middleY),
                             image.pixelColor(middleX, image.height() - 1),
                             image.pixelColor(image.width() - 1, middleY)};
    };
    // Empty and focused, all four edges are in the highlight colour.
    QCOMPARE(edges(), QList<QColor>(4, highlight));

    window.fileList().append(QStringLiteral("/music/a.ogg"));
    // With a row the frame goes, and none of the four sampled pixels is the highlight colour.
    QVERIFY(!edges().contains(highlight));
    window.fileList().clear();
    // Emptying the list again brings the frame back.
    QCOMPARE(edges(), QList<QColor>(4, highlight));

    auto* text1 = control<QLineEdit>("Text1");
    text1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text1);
    // Focus on another control also removes the frame.
    QVERIFY(!edges().contains(highlight));
}

void TestMainWindow::framePosition_data()
{
    // A desktop's screen in device pixels and its scale; the window's frame
    // (the designed window, a title bar and borders) and where it goes; the
    // scale the window is shrunk by to fit.
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QMargins>("panels");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<qreal>("fit");
    // For example, 1920x1080 less a 40 pixel bottom panel leaves 1920x1040. The 538x483 frame then
    // goes at (1920 - 538) / 2 = 691 and (1040 - 483) / 2 = 278.
    QTest::newRow("1920x1080, fits: centred")
        << QRect(0, 0, 1920, 1080) << 1 << QMargins(0, 0, 0, 40) << QPoint(691, 278) << 1.0;
    // The screen halves to 683x368 from (0, 16). The 483-high frame overruns that height, so it
    // starts at 16, and x is (683 - 538) / 2 = 72. At 0.73 the frame is qRound(325.58) + 37 = 363
    // high, within 368.
    QTest::newRow("1366x768 at 192 dpi: the title bar below the top panel")
        << QRect(0, 0, 1366, 768) << 2 << QMargins(0, 32, 0, 0) << QPoint(72, 16) << 0.73;
    QTest::newRow("800x600 at 2x: too small both ways, at the corner")
        << QRect(0, 0, 800, 600) << 2 << QMargins(0, 0, 0, 0) << QPoint(0, 0) << 0.58;
    // The area is 651x368 from (-651, 16), so x is -651 + (651 - 538) / 2 = -595.
    QTest::newRow("left of the primary screen, a panel at the left")
        << QRect(-1366, 0, 1366, 768) << 2 << QMargins(64, 32, 0, 0) << QPoint(-595, 16) << 0.73;
    // The 320x240 area would need a scale below 0.5, and the scale stops at 0.5.
    QTest::newRow("640x480 at 2x: half size, no smaller")
        << QRect(0, 0, 640, 480) << 2 << QMargins(0, 0, 0, 0) << QPoint(0, 0) << 0.5;
}

void TestMainWindow::framePosition()
{
    QFETCH(QRect, screen);
    QFETCH(int, scale);
    QFETCH(QMargins, panels);
    QFETCH(QPoint, expected);
    // Device pixels are divided by the desktop scale to give the work area in logical pixels, the
    // units the window code uses.
    const QRect available(screen.marginsRemoved(panels).topLeft() / scale,
                          screen.marginsRemoved(panels).size() / scale);
    QFETCH(qreal, fit);
    // The designed client size plus 2 pixels of borders across and 37 of title bar and borders
    // down.
    const QSize frame = QSize(536, 446) + QSize(2, 37);
    const QPoint placed = velloran::framePosition(frame, available);
    QCOMPARE(placed, expected);
    QVERIFY(available.contains(placed));
    QCOMPARE(velloran::layoutScale(QSize(536, 446), QSize(2, 37), available), fit);
    // Shrunk, the whole frame is on the screen.
    const QSize shrunk = QSize(qRound(536 * fit), qRound(446 * fit)) + QSize(2, 37);
    // At the 0.5 floor the frame can still overrun the area, so the full-fit check applies only
    // above it.
    if (fit > 0.5)
        QVERIFY(available.contains(QRect(velloran::framePosition(shrunk, available), shrunk)));
}

// The group box frames are drawn without Fusion's own image loading; the
// window looks the same to the pixel.
void TestMainWindow::groupBoxFramesMatchFusion()
{
    // Each grab starts a fresh window, so each image is painted wholly under the style set just
    // before.
    const auto grab = [this] { return start().grab().toImage(); };
    QApplication::setStyle(QStringLiteral("fusion"));
    const QImage expected = grab();
    // useProgramStyle must install a ProgramStyle, which the next line checks.
    useProgramStyle();
    QVERIFY(dynamic_cast<ProgramStyle*>(QApplication::style()));
    const QImage drawn = grab();
    // Fusion is set back so later tests paint as they expect.
    QApplication::setStyle(QStringLiteral("fusion"));
    // The same window, but for the frames' insides: white like the window,
    // where Fusion's image leaves them a faint grey.
    const int scale = qRound(drawn.devicePixelRatio());
    const QRect frame5 = control<QGroupBox>("Frame5")->geometry();
    // 8 pixels in from Frame5's left edge and 10 up from its bottom: inside the frame, below both
    // options.
    const QPoint inside = (frame5.topLeft() + QPoint(8, frame5.height() - 10)) * scale;
    QCOMPARE(drawn.pixelColor(inside), QColor(Qt::white));
    QVERIFY(expected.pixelColor(inside) != QColor(Qt::white));
    // Everything above Frame5 must match Fusion's image pixel for pixel.
    QCOMPARE(drawn.copy(0, 0, drawn.width(), frame5.top() * scale),
             expected.copy(0, 0, expected.width(), frame5.top() * scale));
    // The frame line is drawn as Fusion draws it.
    for (int x = frame5.left() * scale; x < (frame5.left() + 2) * scale; ++x)
        QCOMPARE(drawn.pixelColor(x, inside.y()), expected.pixelColor(x, inside.y()));
}

void TestMainWindow::focusStandsOutThreeToOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    for (const char* name :
         {"ListView1", "PushButton1", "PushButton4", "PushButton2", "Option1", "Option2", "Text1"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << false;
    // Only three controls are tried again under the dark palette.
    for (const char* name : {"ListView1", "PushButton2", "Text1"})
        QTest::addRow("%s, dark scheme", name) << QString::fromLatin1(name) << true;
}

// Each control's focus indicator: the pixels that change when it takes the
// focus differ from what they were by at least 3:1 in contrast, and they
// are enough for a line around it.
void TestMainWindow::focusStandsOutThreeToOne()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    // The guard sets back the palette and the style even when an assertion ends the test early.
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(before);
        QApplication::setStyle(QStringLiteral("fusion"));
    });
    if (dark)
        QApplication::setPalette(darkScheme());
    useProgramStyle();
    Form1& window = start();
    window.fileList().append(QStringLiteral("/music/A track.ogg"));
    // The folder box takes the focus only while its option is chosen.
    control<QRadioButton>("Option1")->click();
    // On an X display without a window manager nothing else activates it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* widget = control<QWidget>(name.toLatin1().constData());
    // Unfocused, a row is as the focus leaves it: selected.
    auto* list = control<QTreeView>("ListView1");
    // Making the first row current selects it, so the list's unfocused image already shows a
    // selected row.
    list->setCurrentIndex(list->model()->index(0, 0));
    // Focus is first put on another button, PushButton8 when the control under test is
    // PushButton7, so the unfocused image shows the control without focus.
    QWidget* elsewhere =
        control<QWidget>(name == QLatin1String("PushButton7") ? "PushButton8" : "PushButton7");
    // Tab focus, so styles draw the focus frame they draw for the keyboard.
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    const QImage focused = widget->grab().toImage();
    // The two images are compared pixel by pixel, so they must be the same size.
    QCOMPARE(focused.size(), unfocused.size());
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](qreal c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    qsizetype strong = 0;
    qreal best = 1;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            // Each pixel's focused colour is compared with its own unfocused colour. Unchanged
            // pixels give a ratio of 1.
            const qreal a = luminance(focused.pixelColor(x, y));
            const qreal b = luminance(unfocused.pixelColor(x, y));
            const qreal ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            best = std::max(best, ratio);
            if (ratio >= 3)
                ++strong;
        }
    }
    // A line one pixel wide all round the control, or two wide round half of it.
    const qsizetype ring = 2 * (focused.width() + focused.height());
    // The failure message also gives the best ratio found, to show how near the control came.
    QVERIFY2(strong >= ring, qPrintable(QStringLiteral("%1 pixels at 3:1 of %2 wanted; the best "
                                                       "contrast is %3:1")
                                            .arg(strong)
                                            .arg(ring)
                                            .arg(best, 0, 'f', 2)));
}

void TestMainWindow::darkSchemeKeepsTextReadable_data()
{
    QTest::addColumn<QString>("name");
    // The rows cover a frame title, both option buttons, the text box, the list and a button.
    for (const char* name : {"Frame5", "Option1", "Option2", "Text1", "ListView1", "PushButton2"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Under a dark scheme the white window keeps dark text; the list, the text
// box and the buttons keep the scheme's own readable colours.
void TestMainWindow::darkSchemeKeepsTextReadable()
{
    QFETCH(QString, name);
    const QPalette before = QApplication::palette();
    // The application palette is set back by the guard, so later tests are not painted dark.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(darkScheme());
    Form1& window = start();
    // A row and a folder text are added so the list and the text box have text to measure.
    window.fileList().append(QStringLiteral("/music/A track.ogg"));
    control<QLineEdit>("Text1")->setText(QStringLiteral("/home/user/Music"));
    const QImage image = window.grab().toImage();
    const QWidget* widget = control<QWidget>(name.toLatin1().constData());
    QRect area = widget->rect();
    // For a frame only the title area is measured, and for an option button only its contents
    // rectangle, so the white background around them is not taken as the text.
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        area = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                              QStyle::SC_GroupBoxLabel, frame);
    } else if (const auto* option = qobject_cast<const QRadioButton*>(widget)) {
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        area = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
    } else if (qobject_cast<const QTreeView*>(widget)) {
        // For the list, the viewport where rows are painted, without the header.
        area = static_cast<const QTreeView*>(widget)->viewport()->geometry();
    }
    // Inset by 2 pixels to leave out borders, then moved into window coordinates, since the image
    // is of the whole window.
    area = area.adjusted(2, 2, -2, -2).translated(widget->mapTo(&window, QPoint()));
    const qreal scale = image.devicePixelRatio();
    // Scaled to the image's device pixels, the coordinates textContrast reads.
    area =
        QRect((QPointF(area.topLeft()) * scale).toPoint(), (QSizeF(area.size()) * scale).toSize());
    // 4.5:1 between the strongest text pixel and the area's commonest colour.
    QVERIFY2(textContrast(image, area) >= 4.5,
             qPrintable(QStringLiteral("contrast %1").arg(textContrast(image, area))));
}

void TestMainWindow::firstStartWithEmptyStore()
{
    // With nothing stored, start chooses Option1, enables the folder entry, fills it with the
    // desktop folder and writes that text to the store.
    start();
    const QString desktop = m_fixture->environment.desktop;
    QVERIFY(control<QRadioButton>("Option1")->isChecked());
    QVERIFY(!control<QRadioButton>("Option2")->isChecked());
    QVERIFY(control<QGroupBox>("Frame1")->isEnabled());
    QVERIFY(control<QLineEdit>("Text1")->isEnabled());
    QVERIFY(control<QPushButton>("PushButton4")->isEnabled());
    QCOMPARE(control<QLineEdit>("Text1")->text(), desktop);
    QCOMPARE(stored(QStringLiteral("Text1")), desktop);
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestMainWindow::storedOptionsAreRestored_data()
{
    // A null option text means its key is not written at all, which differs from writing an empty
    // value.
    QTest::addColumn<QString>("option1"); // null: absent
    QTest::addColumn<QString>("option2");
    QTest::addColumn<bool>("selected1");
    QTest::addColumn<bool>("selected2");
    // The value expected after "at line" in the error box text, or 0 when no box is expected.
    QTest::addColumn<int>("failingLine"); // 0: no message
    // Values are read without regard to case, and numbers count too: "1" is chosen and "0" is not.
    QTest::newRow("False, True") << "False"
                                 << "True" << false << true << 0;
    QTest::newRow("numbers 1, 0") << "1"
                                  << "0" << true << false << 0;
    QTest::newRow("true, FALSE") << "true"
                                 << "FALSE" << true << false << 0;
    QTest::newRow("0 and absent") << "0" << QString() << false << false << 0;
    QTest::newRow("both false") << "False"
                                << "False" << false << false << 0;
    // Both stored as chosen leaves only Option2 chosen, since it is applied after Option1.
    QTest::newRow("both true: the later wins") << "True"
                                               << "True" << false << true << 0;
    // A value that is neither a truth word nor a number raises a type mismatch. The other option
    // is still applied.
    QTest::newRow("Option1 banana") << "banana"
                                    << "0" << false << false << 134;
    QTest::newRow("Option2 banana") << "True"
                                    << "banana" << true << false << 136;
}

void TestMainWindow::storedOptionsAreRestored()
{
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(bool, selected1);
    QFETCH(bool, selected2);
    QFETCH(int, failingLine);
    // Written only when given, so the "0 and absent" row tests a missing Option2 key.
    if (!option1.isNull())
        m_fixture->settings.write(QStringLiteral("Option1"), option1);
    if (!option2.isNull())
        m_fixture->settings.write(QStringLiteral("Option2"), option2);
    // A stored folder text, so the test can see it is restored whichever option is chosen.
    m_fixture->settings.write(QStringLiteral("Text1"), QStringLiteral("/out/"));

    Form1& window = start();
    QCOMPARE(control<QRadioButton>("Option1")->isChecked(), selected1);
    QCOMPARE(control<QRadioButton>("Option2")->isChecked(), selected2);
    QCOMPARE(control<QGroupBox>("Frame1")->isEnabled(), selected1);
    QCOMPARE(control<QLineEdit>("Text1")->isEnabled(), selected1);
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("/out/"));
    // Restoring is no click: the stored texts stay as they were.
    QCOMPARE(stored(QStringLiteral("Option1")), option1.isNull() ? "<absent>" : option1);

    if (failingLine == 0) {
        QVERIFY(m_fixture->ui.boxes.isEmpty());
        return;
    }
    QCOMPARE(m_fixture->ui.boxes.size(), 1);
    QCOMPARE(m_fixture->ui.boxes.first().title, QStringLiteral("Application Error"));
    // The box text starts with the error name, CRLF, the location tag, "at line" and the number,
    // then two carriage returns before the rest.
    QVERIFY(m_fixture->ui.boxes.first().text.startsWith(
        QStringLiteral("Type mismatch\r\n") + kFormLoadTag + QStringLiteral("at line ") +
        QString::number(failingLine) + QStringLiteral("\r\r")));
    // Start-up went on after the failure.
    QCOMPARE(window.windowTitle(), QStringLiteral("Velloran"));
}

void TestMainWindow::restoreClearsAShownChoice()
{
    Form1& window = start();
    QVERIFY(control<QRadioButton>("Option1")->isChecked());
    // The store changes after the window has shown Option1 as chosen.
    m_fixture->settings.write(QStringLiteral("Option1"), QStringLiteral("False"));
    m_fixture->settings.write(QStringLiteral("Option2"), QStringLiteral("0"));
    // A trap made with the fixture's ui and the start-up tag turns any failure into a box, and
    // none is expected here.
    ErrorTrap trap(m_fixture->ui, kFormLoadTag);
    // Neither value is true, so both options end unchecked: restoring clears the earlier choice
    // rather than leaving it shown.
    window.RestoreOutputOptions(trap);
    QVERIFY(!control<QRadioButton>("Option1")->isChecked());
    QVERIFY(!control<QRadioButton>("Option2")->isChecked());
    QVERIFY(!control<QGroupBox>("Frame1")->isEnabled());
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestMainWindow::optionClicksStoreAndSwitchTheFolderEntry()
{
    start();
    auto* text1 = control<QLineEdit>("Text1");
    auto* browse = control<QPushButton>("PushButton4");
    const QString folder = control<QLineEdit>("Text1")->text();

    // A click writes both keys as "True" and "False" texts at once and switches the folder entry
    // off, leaving its text as it was.
    QTest::mouseClick(control<QRadioButton>("Option2"), Qt::LeftButton);
    QVERIFY(control<QRadioButton>("Option2")->isChecked());
    QVERIFY(!control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(stored(QStringLiteral("Option1")), QStringLiteral("False"));
    QCOMPARE(stored(QStringLiteral("Option2")), QStringLiteral("True"));
    QVERIFY(!text1->isEnabled());
    QVERIFY(!browse->isEnabled());
    QCOMPARE(control<QLineEdit>("Text1")->text(), folder);

    // Clicking back switches the entry on again, with its text still unchanged.
    QTest::mouseClick(control<QRadioButton>("Option1"), Qt::LeftButton);
    QVERIFY(control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(stored(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(stored(QStringLiteral("Option2")), QStringLiteral("False"));
    QVERIFY(text1->isEnabled());
    QVERIFY(browse->isEnabled());
    QCOMPARE(control<QLineEdit>("Text1")->text(), folder);

    // The choice survives a restart.
    QTest::mouseClick(control<QRadioButton>("Option2"), Qt::LeftButton);
    // A second start reads the same store, so Option2 comes back chosen and the folder frame
    // disabled.
    start();
    QVERIFY(control<QRadioButton>("Option2")->isChecked());
    QVERIFY(!control<QGroupBox>("Frame1")->isEnabled());
}

void TestMainWindow::typedFolderIsStoredAndSurvivesRestart()
{
    start();
    auto* text1 = control<QLineEdit>("Text1");
    text1->setFocus();
    text1->selectAll();
    // Deleting all text stores an empty string at once, not the absent marker.
    QTest::keyClick(text1, Qt::Key_Delete);
    QCOMPARE(stored(QStringLiteral("Text1")), QString());

    QString typed;
    // The store follows every keystroke: "/", "/m", "/mp" and so on.
    for (const QChar c : QStringLiteral("/mp3s")) {
        QTest::keyClick(text1, c.toLatin1());
        typed += c;
        QCOMPARE(stored(QStringLiteral("Text1")), typed);
    }

    start();
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("/mp3s"));
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestMainWindow::browseForOutputFolder_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("lastFolderDot");
    // Cancelling gives an empty answer, which leaves the folder text and the last folder as they
    // were.
    QTest::newRow("cancel") << ""
                            << "/before/"
                            << "/earlier";
    // A picked folder is stored with a trailing slash in the folder text and without one as the
    // last folder.
    QTest::newRow("folder") << "/data/Music"
                            << "/data/Music/"
                            << "/data/Music";
    // The root keeps its single slash in both.
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
}

void TestMainWindow::browseForOutputFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, text1);
    QFETCH(QString, lastFolderDot);
    // Both keys are written before start, so the window starts from known values.
    m_fixture->settings.write(QStringLiteral("Text1"), QStringLiteral("/before/"));
    m_fixture->settings.write(QStringLiteral("LastFolderDot"), QStringLiteral("/earlier"));
    start();
    m_fixture->ui.folderAnswers << answer;

    QTest::mouseClick(control<QPushButton>("PushButton4"), Qt::LeftButton);
    // The browser is asked once, with this prompt, and starts at the stored last folder.
    QCOMPARE(m_fixture->ui.folderPrompts, QStringList{QStringLiteral("Please select folder:")});
    QCOMPARE(m_fixture->ui.folderStarts, QStringList{QStringLiteral("/earlier")});
    QCOMPARE(control<QLineEdit>("Text1")->text(), text1);
    QCOMPARE(stored(QStringLiteral("Text1")), text1);
    QCOMPARE(stored(QStringLiteral("LastFolderDot")), lastFolderDot);
    QVERIFY(m_fixture->ui.boxes.isEmpty());
}

void TestMainWindow::browserStartsAtLastPickedFolder()
{
    start();
    // No last folder is stored after a first start.
    QCOMPARE(stored(QStringLiteral("LastFolderDot")), QStringLiteral("<absent>"));
    auto* browse = control<QPushButton>("PushButton4");
    m_fixture->ui.folderAnswers << QStringLiteral("/data/A");
    QTest::mouseClick(browse, Qt::LeftButton);

    auto* text1 = control<QLineEdit>("Text1");
    text1->setFocus();
    text1->selectAll();
    // Typing a folder by hand changes only the text, not where the browser starts.
    QTest::keyClicks(text1, QStringLiteral("/typed/by/hand/"));
    QTest::mouseClick(browse, Qt::LeftButton);

    // The first browse starts at an empty folder and the second at the folder picked the first
    // time, not at the typed text.
    QCOMPARE(m_fixture->ui.folderStarts, (QStringList{QString(), QStringLiteral("/data/A")}));
    QCOMPARE(text1->text(), QStringLiteral("/typed/by/hand/"));
}

void TestMainWindow::storeFailuresInUntrappedHandlersAreReported()
{
    // Nothing can be written: the store's folder is taken by a file.
    QFile blocker(m_settings.folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Start-up still completes with the desktop folder and Option1, though neither can be stored.
    Form1& window = start();
    QCOMPARE(control<QLineEdit>("Text1")->text(), m_fixture->environment.desktop);
    QVERIFY(control<QRadioButton>("Option1")->isChecked());
    // The start-up's own write (the sample list) fails under its trap; the
    // restore's write of the folder text fails in the untrapped handler.
    QCOMPARE(m_fixture->ui.boxes.size(), 2);
    // The first box is the trapped start-up failure.
    QVERIFY(m_fixture->ui.boxes.first().text.contains("Form_Load at line 108"));
    QCOMPARE(m_fixture->ui.boxes.last().text,
             QStringLiteral("Path/file access error\r\n"
                            "in Kestrune2021/08/31.Form1.Text1_Change at line 0\r\r"
                            "Please email screenshot of this message to "
                            "support@velloran.example.org"));

    // The click's write fails and adds a third box, yet the option still switches, the frame is
    // disabled and the window stays open.
    QTest::mouseClick(control<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(m_fixture->ui.boxes.size(), 3);
    QVERIFY(m_fixture->ui.boxes.last().text.contains(
        QStringLiteral("in Kestrune2021/08/31.Form1.Option2_Click at line 0")));
    QVERIFY(!control<QGroupBox>("Frame1")->isEnabled());
    QVERIFY(window.isVisible());
}

void TestMainWindow::desktopFolder_data()
{
    QTest::addColumn<bool>("withDesktop");
    QTest::newRow("desktop folder") << true;
    QTest::newRow("no desktop folder: home") << false;
}

void TestMainWindow::desktopFolder()
{
    QFETCH(bool, withDesktop);
    TempTree home;
    if (withDesktop)
        home.folder(QStringLiteral("Desktop"));
    // desktopFolderOf takes the desktop path and the home folder and returns a folder path ending
    // in a slash.
    const QString folder =
        velloran::desktopFolderOf(home.path(QStringLiteral("Desktop")), home.root());
    // An existing desktop folder is returned with a slash added. Without one, the home folder is
    // returned with a slash.
    QCOMPARE(folder, withDesktop ? home.path(QStringLiteral("Desktop/")) : home.root() + u'/');
    // Empty inputs give an empty result, with no lone slash.
    QCOMPARE(velloran::desktopFolderOf(QString(), QString()), QString());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
