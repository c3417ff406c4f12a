#include "app/Form1.h"

#include "app/Accessibility.h"
#include "app/FileListView.h"
#include "app/ProductIcon.h"
#include "app/ProgressBar.h"
#include "app/StartUp.h"
#include "app/WindowPlacement.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/contracts/ErrorTrap.h"
#include "logic/contracts/UserInterface.h"
#include "logic/fsutil/FileOps.h"
#include "logic/list/AddFiles.h"
#include "logic/list/AddFolder.h"
#include "logic/list/DropHandler.h"
#include "logic/list/RowEditing.h"
#include "logic/list/SampleFiles.h"
#include "logic/options/OutputOptions.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QtMath>
#include <QTreeView>

using namespace velloran;

namespace {

constexpr int kKeyDelete = 46;

const auto kListHeader = QStringLiteral("OGG File(s)");
const auto kListToolTip =
    QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                   "right and out of window to reveal full names.");

constexpr int kDesignWidth = 8040;
constexpr int kDesignHeight = 6690;
constexpr int kListColumnWidth = 7000;
constexpr qreal kFormPoints = 9;
constexpr qreal kButtonPoints = 11.25;

QFont designFont(qreal points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

// The design measures in twips, 15 to a pixel at 96 dots per inch; on a
// screen too small for it everything shrinks by the same scale.
int Form1::scaled(int twipsValue) const
{
    return qRound(twipsValue * m_layoutScale / 15.0);
}

void Form1::place(QWidget* control, const QRect& twipsRect, qreal points)
{
    m_layout.append({control, twipsRect, points});
}

QPushButton* Form1::pushButton(QWidget* parent, const char* name, const QString& caption,
                               const QRect& twipsRect)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(designFont(kButtonPoints));
    place(button, twipsRect, kButtonPoints);
    return button;
}

Form1::Form1(const Form1Services& services, QWidget* parent)
    : QWidget(parent), m_services(services),
      m_application(services.ui, services.settings, services.environment, services.shell,
                    services.conversionPauseMs)
{
    installAccessibleInterfaces();
    m_application.setOwnerWindow(this);
    createControls();
    bindState();
    connectHandlers();
    nameForAssistiveTechnology({ListView1, Text1, PushButton4, ProgressBar1});
    pressButtonsOnEnter(*this);
    layOut(fitScale());
    placeOnScreen(*this);
}

qreal Form1::fitScale() const
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return 1;
    // Before the first show the window manager's frame is not known: a title
    // bar of 40 device pixels and borders of 2 stand in for it.
    QSize frame = frameGeometry().size() - size();
    if (!testAttribute(Qt::WA_WState_Created) || frame.isEmpty()) {
        const qreal ratio = shownOn->devicePixelRatio();
        frame = QSize(qCeil(4 / ratio), qCeil(42 / ratio));
    }
    return velloran::layoutScale(QSize(qRound(kDesignWidth / 15.0), qRound(kDesignHeight / 15.0)),
                                 frame, shownOn->availableGeometry());
}

void Form1::layOut(qreal scale)
{
    if (scale == m_layoutScale)
        return;
    m_layoutScale = scale;
    setFixedSize(scaled(kDesignWidth), scaled(kDesignHeight));
    // A new font goes through every control below it: only where it changes.
    const auto setFontOf = [scale](QWidget* control, qreal points) {
        if (control->font().pointSizeF() != points * scale)
            control->setFont(designFont(points * scale));
    };
    setFontOf(this, kFormPoints);
    for (const PlacedControl& placed : std::as_const(m_layout)) {
        placed.control->setGeometry(scaled(placed.twipsRect.x()), scaled(placed.twipsRect.y()),
                                    scaled(placed.twipsRect.width()),
                                    scaled(placed.twipsRect.height()));
        if (placed.points > 0)
            setFontOf(placed.control, placed.points);
    }
    if (m_columnSized)
        ListView1->header()->resizeSection(0, scaled(kListColumnWidth));
}

// The frame is known once the window is on the screen: where it turns out
// larger than guessed, the window shrinks to fit after all.
void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &Form1::fitToScreen, Qt::QueuedConnection);
}

// The window manager frames the window, or it goes to another screen.
void Form1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        fitToScreen();
}

void Form1::fitToScreen()
{
    const qreal scale = fitScale();
    if (scale >= m_layoutScale)
        return;
    layOut(scale);
    placeOnScreen(*this);
}

void Form1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    // Before the controls, which take it from the window as they are made.
    setFont(designFont(kFormPoints));
    // Dark text on white whatever the desktop's scheme: a dark scheme's light
    // text would vanish on the white window and frames.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6d, 0x6d, 0x6d));
    setPalette(white);
    setAutoFillBackground(true);

    ListView1 = new FileListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    place(ListView1, QRect(120, 120, 7800, 2535));
    ListView1->setModel(&m_application.fileList());
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setTextElideMode(Qt::ElideNone);
    ListView1->setAllColumnsShowFocus(true);
    // Rows move by the window's own dragging; Qt's item drag stays off.
    ListView1->setDragEnabled(false);
    ListView1->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Files dropped from outside are the window's own to handle.
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setToolTip(kListToolTip);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);

    PushButton1 = pushButton(this, "PushButton1", QStringLiteral("Add OGG File(s)"),
                             QRect(120, 2750, 3840, 405));
    PushButton3 = pushButton(this, "PushButton3", QStringLiteral("Add All OGG File(s) In Folder"),
                             QRect(4080, 2750, 3840, 405));
    PushButton7 =
        pushButton(this, "PushButton7", QStringLiteral("Clear List"), QRect(120, 3260, 3840, 405));
    PushButton8 = pushButton(this, "PushButton8", QStringLiteral("Load Sample/Example Files"),
                             QRect(4080, 3260, 3840, 405));

    Frame5 = new QGroupBox(QStringLiteral("Save Option"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    place(Frame5, QRect(120, 3720, 7800, 1815));

    Option1 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame5);
    Option1->setObjectName(QStringLiteral("Option1"));
    place(Option1, QRect(240, 300, 3615, 255));

    Frame1 = new QGroupBox(Frame5);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, QRect(480, 510, 6840, 810));

    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, QRect(240, 300, 5670, 345));

    PushButton4 =
        pushButton(Frame1, "PushButton4", QStringLiteral("..."), QRect(6000, 300, 600, 345));

    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame5);
    Option2->setObjectName(QStringLiteral("Option2"));
    place(Option2, QRect(240, 1410, 3615, 255));

    PushButton2 = pushButton(this, "PushButton2", QStringLiteral("Start Converting"),
                             QRect(120, 5650, 7800, 405));

    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    place(ProgressBar1, QRect(120, 6170, 7800, 405));
    ProgressBar1->setText(QLatin1String(kProgressIdleText));

    m_announcement = new Announcement(this);
}

// The controls show what the logic holds, whoever changed it.
void Form1::bindState()
{
    connect(&m_application.outputOptions(), &OutputOptions::optionsChanged, this,
            &Form1::showOutputOptions);
    connect(&m_application.outputOptions(), &OutputOptions::folderChanged, Text1,
            [this](const QString& folder) {
                if (Text1->text() != folder)
                    Text1->setText(folder);
            });
    connect(&m_application.busySigns(), &BusySigns::mousePointerSet, this,
            &Form1::showMousePointer);
    connect(&m_application.conversion(), &ConversionRun::progressChanged, ProgressBar1,
            &ProgressBar::setProgress);
    connect(&m_application.conversion(), &ConversionRun::progressTextChanged, ProgressBar1,
            &ProgressBar::setText);
    // The bar is never focused, and a screen reader reads a change of text
    // only in the focused control: each file is announced as it starts.
    connect(&m_application.conversion(), &ConversionRun::progressTextChanged, m_announcement,
            [this](const QString& text) {
                if (text == QLatin1String(kProgressIdleText))
                    m_announcement->withdraw();
                else
                    m_announcement->announce(text);
            });
    FileListModel* list = &m_application.fileList();
    for (auto changed : {&FileListModel::rowsInserted, &FileListModel::rowsRemoved})
        connect(list, changed, this, &Form1::describeList);
    connect(list, &FileListModel::modelReset, this, &Form1::describeList);
    describeList();
}

// Heard on entering the list, and when its length changes while it has the focus.
void Form1::describeList()
{
    const int rows = m_application.fileList().count();
    ListView1->setAccessibleDescription(rows == 1 ? QStringLiteral("1 file")
                                                  : QStringLiteral("%1 files").arg(rows));
}

// Both options may be clear, which exclusive option buttons cannot show by
// themselves.
void Form1::showOutputOptions()
{
    for (const auto& [button, option] : {std::pair{Option1, OutputOption::InFolder},
                                         std::pair{Option2, OutputOption::BesideSource}}) {
        const bool selected = m_application.outputOptions().isSelected(option);
        if (button->isChecked() == selected)
            continue;
        button->setAutoExclusive(selected);
        button->setChecked(selected);
        button->setAutoExclusive(true);
    }
    Frame1->setEnabled(m_application.outputOptions().folderFrameEnabled());
}

void Form1::connectHandlers()
{
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
    // clicked, not toggled: setting an option from code is no click.
    connect(Option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form1::Option2_Click);
    // textChanged, not textEdited: the program's own changes are stored too.
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    // Emitted after the view has selected the pressed row.
    connect(ListView1, &QAbstractItemView::pressed, this, &Form1::ListView1_ItemClick);

    // Hover feedback: the hand over the buttons, the default pointer over the
    // rest. The progress bar has none, so the hand stays until another control.
    for (QWidget* button :
         {PushButton1, PushButton2, PushButton3, PushButton4, PushButton7, PushButton8})
        m_hoverPointer.insert(button, PointerShape::Custom);
    for (QWidget* other : {static_cast<QWidget*>(Frame5), static_cast<QWidget*>(Frame1),
                           static_cast<QWidget*>(Option1), static_cast<QWidget*>(Option2),
                           static_cast<QWidget*>(Text1)})
        m_hoverPointer.insert(other, PointerShape::Default);
    for (QObject* control : m_hoverPointer.keys()) {
        static_cast<QWidget*>(control)->setMouseTracking(true);
        control->installEventFilter(this);
    }
    setMouseTracking(true);
    ListView1->setMouseTracking(true);
}

void Form1::Hover(PointerShape shape)
{
    if (m_application.busySigns().MousePointer() != PointerShape::Hourglass)
        m_application.busySigns().SetMousePointer(shape);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    // Controls pass unhandled moves on to the window: only its own
    // background counts as Form_MouseMove.
    if (!childAt(event->position().toPoint()))
        Hover(PointerShape::Default);
    QWidget::mouseMoveEvent(event);
}

void Form1::Form_Load()
{
    ErrorTrap trap(m_services.ui, TrapModule::Form1, "Form_Load");
    const QString programFolder = m_services.environment.programFolder();
    trap.step(100, [&] {
        if (skinPresent(programFolder))
            applySkin(*this, {Frame5, Frame1, Option1, Option2}, programFolder);
    });
    trap.step(102, [&] { setWindowTitle(QLatin1String(kProductName)); });
    trap.step(102, [&] { setWindowIcon(productIcon()); });
    trap.step(102, [&] {
        m_services.applicationTitle.setText(applicationTitleFor(QLatin1String(kProductName)));
    });
    const QString handPointer = programFolder + QStringLiteral("/HAND-M.CUR");
    if (trap.test(104, [&] { return FileExists(handPointer); }))
        trap.step(106, [&] { SetMouseIcon(loadCursorFile(handPointer)); });
    trap.step(108, [&] { homePageDraw(m_services.environment, m_services.ui); });
    if (trap.test(108, [&] {
            return m_services.settings.read(QLatin1String(SettingsKey::Snapshot)).isEmpty();
        }))
        trap.step(108, [&] { RecordSampleList(m_services.environment, m_services.settings); });
    trap.step(128, [&] { m_application.fileList().setHeaderText(kListHeader); });
    trap.step(130, [&] {
        ListView1->header()->resizeSection(0, scaled(kListColumnWidth));
        m_columnSized = true;
    });
    RestoreOutputOptions(trap);
}

void Form1::RestoreOutputOptions(ErrorTrap& trap)
{
    m_application.outputOptions().restore(trap, m_services.environment);
}

void Form1::showMousePointer(PointerShape shape)
{
    // The text box has a pointer of its own, which would hide the hourglass.
    Text1->setCursor(shape == PointerShape::Hourglass ? Qt::WaitCursor : Qt::IBeamCursor);
    switch (shape) {
    case PointerShape::Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    case PointerShape::Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case PointerShape::Custom:
        setCursor(m_mouseIcon.value_or(QCursor(Qt::PointingHandCursor)));
        break;
    case PointerShape::Default:
        unsetCursor();
        break;
    }
}

void Form1::SetMouseIcon(const QCursor& icon)
{
    m_mouseIcon = icon;
    if (m_application.busySigns().MousePointer() == PointerShape::Custom)
        setCursor(icon);
}

int Form1::selectedRow() const
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void Form1::PushButton1_Click()
{
    addFiles(m_services.ui, m_application);
}

// Form_Unload: nothing of an interrupted run may go on after the window is gone.
void Form1::closeEvent(QCloseEvent* event)
{
    m_application.conversion().endWithProgram();
    if (m_services.endProgram)
        m_services.endProgram();
    QWidget::closeEvent(event);
}

void Form1::PushButton2_Click()
{
    m_application.conversion().convertList();
}

void Form1::PushButton3_Click()
{
    addFolder(m_services.ui, m_services.settings, m_services.environment, m_application);
}

void Form1::PushButton8_Click()
{
    addSampleFiles(m_services.ui, m_services.settings, m_services.environment, m_application);
}

void Form1::PushButton4_Click()
{
    m_application.outputOptions().browseFolder(this);
}

void Form1::PushButton7_Click()
{
    velloran::clearList(m_services.ui, m_application);
}

void Form1::Option1_Click()
{
    m_application.outputOptions().choose(OutputOption::InFolder, "Option1_Click");
}

void Form1::Option2_Click()
{
    m_application.outputOptions().choose(OutputOption::BesideSource, "Option2_Click");
}

void Form1::Text1_Change()
{
    m_application.outputOptions().setFolder(Text1->text());
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // A move a child did not handle reaches its container too; only the
    // control the pointer is over counts. A disabled control gets no moves of
    // its own: over it (a disabled button too) the pointer is the default one.
    if (event->type() == QEvent::MouseMove && m_hoverPointer.contains(watched)) {
        const auto* control = static_cast<QWidget*>(watched);
        const QWidget* under =
            control->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!control->isEnabled() || (under && !under->isEnabled()))
            Hover(PointerShape::Default);
        else if (!under)
            Hover(m_hoverPointer.value(watched));
    }
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const bool isDelete = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete;
        ListView1_KeyDown(isDelete ? kKeyDelete : 0);
        return isDelete;
    }
    if (watched == ListView1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The view then selects the row and reports it through pressed().
            ListView1_MouseDown();
            break;
        case QEvent::MouseMove:
            ListView1_MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            // While a row moves, the view's own drag selection stays out of it.
            return ListMouseDown;
        case QEvent::MouseButtonRelease:
            ListView1_MouseUp();
            break;
        case QEvent::MouseButtonDblClick:
            ListView1_DblClick();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            ListView1_OLEDragOver(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = droppedFilePaths(drop->mimeData());
            if (paths.isEmpty())
                return true;
            drop->acceptProposedAction();
            // After the drop has returned to its source: a long scan then
            // keeps no file manager waiting.
            QMetaObject::invokeMethod(
                this, [this, paths] { ListView1_OLEDragDrop(paths); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ListView1_OLEDragOver(QDragMoveEvent* event)
{
    // Only a list of files can be dropped; the effect stays the source's.
    if (droppedFilePaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void Form1::ListView1_OLEDragDrop(const QStringList& paths)
{
    runReported(m_services.ui, TrapModule::Form1, "ListView1_OLEDragDrop",
                [&] { dropFiles(m_services.ui, m_services.environment, m_application, paths); });
}

void Form1::ListView1_KeyDown(int keyCode)
{
    if (keyCode == kKeyDelete)
        runReported(m_services.ui, TrapModule::Form1, "ListView1_KeyDown",
                    [&] { velloran::removeSelectedRow(m_application, selectedRow()); });
}

void Form1::ListView1_DblClick()
{
    runReported(m_services.ui, TrapModule::Form1, "ListView1_DblClick",
                [&] { velloran::removeSelectedRow(m_application, selectedRow()); });
}

void Form1::ListView1_MouseDown()
{
    ListMouseDown = true;
}

void Form1::ListView1_ItemClick()
{
    ListView1->viewport()->setCursor(dragPointer());
    DragItem = ListView1->selectionModel()->selectedRows().value(0);
}

void Form1::ListView1_MouseMove(const QPoint& position)
{
    Hover(PointerShape::Default);
    if (!ListMouseDown)
        return;
    const QModelIndex underPointer = ListView1->indexAt(position);
    // A DragItem whose row was removed or cleared away is no longer valid.
    if (!underPointer.isValid() || !DragItem.isValid())
        return;
    runReported(m_services.ui, TrapModule::Form1, "ListView1_MouseMove", [&] {
        const int target = underPointer.row() + 1;
        if (!velloran::moveDraggedRow(m_application.fileList(), DragItem.row() + 1, target))
            return;
        ListView1->selectionModel()->setCurrentIndex(
            underPointer, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        DragItem = underPointer;
        const int reveal = velloran::rowToReveal(
            target, m_application.fileList().count(), position.y(),
            ListView1->visualRect(underPointer).height(), ListView1->viewport()->height());
        if (reveal)
            ListView1->scrollTo(m_application.fileList().index(reveal - 1));
    });
}

void Form1::ListView1_MouseUp()
{
    ListMouseDown = false;
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

QCursor Form1::dragPointer() const
{
    const QPixmap image(m_services.environment.programFolder() + QStringLiteral("/drag.ico"));
    return image.isNull() ? QCursor(Qt::ClosedHandCursor) : QCursor(image);
}
