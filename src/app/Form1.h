#pragma once

#include "logic/application/Application.h"

#include <functional>
#include <optional>
#include <QCursor>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QRect>
#include <QWidget>

class QDragMoveEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace velloran {
class Announcement;
class ApplicationTitle;
class Environment;
class ErrorTrap;
class ProgressBar;
class SettingsStore;
class Shell;
class UserInterface;

// What the main window works with. Commands that need more add it here.
struct Form1Services
{
    UserInterface& ui;
    SettingsStore& settings;
    Environment& environment;
    ApplicationTitle& applicationTitle;
    Shell& shell;
    // The pause before each conversion; tests set 0.
    int conversionPauseMs = kConversionPauseMs;
    // Ends the program at once when the window closes, also in the middle of
    // a run; a script already started runs on as its own process.
    std::function<void()> endProgram = {};
};
} // namespace velloran

// The main window: it lays out the controls, shows the state its application
// holds (the list, the output options, the busy signs, the run's progress),
// and translates Qt's events into the designed handlers.
class Form1 final : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(const velloran::Form1Services& services, QWidget* parent = nullptr);

    void Form_Load();
    // The output options as the store holds them; the last statements of the start-up.
    void RestoreOutputOptions(velloran::ErrorTrap& trap);

    // The image that the custom pointer (99) shows.
    void SetMouseIcon(const QCursor& icon);

    velloran::Application& application() { return m_application; }
    velloran::FileListModel& fileList() { return m_application.fileList(); }
    const velloran::FileListModel& fileList() const { return m_application.fileList(); }
    velloran::BusySigns& busySigns() { return m_application.busySigns(); }
    velloran::ProgressBar* progressBar() const { return ProgressBar1; }
    // 1 where the screen takes the designed window, less where it must shrink.
    qreal layoutScale() const { return m_layoutScale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct PlacedControl
    {
        QWidget* control;
        QRect twipsRect;
        // 0: the window's font.
        qreal points;
    };

    void createControls();
    int scaled(int twipsValue) const;
    void place(QWidget* control, const QRect& twipsRect, qreal points = 0);
    QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption,
                            const QRect& twipsRect);
    qreal fitScale() const;
    void layOut(qreal scale);
    void fitToScreen();
    void describeList();
    void connectHandlers();
    void bindState();
    void showOutputOptions();
    void showMousePointer(velloran::PointerShape shape);
    // The selected row, 1-based; 0 when none is.
    int selectedRow() const;

    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton7_Click();
    void PushButton8_Click();

    void Option1_Click();
    void Option2_Click();
    void Text1_Change();

    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp();
    void ListView1_OLEDragOver(QDragMoveEvent* event);
    void ListView1_OLEDragDrop(const QStringList& paths);
    // The hover feedback never replaces the hourglass of a run or a scan.
    void Hover(velloran::PointerShape shape);
    QCursor dragPointer() const;

    velloran::Form1Services m_services;
    velloran::Application m_application;

    QTreeView* ListView1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLineEdit* Text1 = nullptr;
    velloran::ProgressBar* ProgressBar1 = nullptr;
    velloran::Announcement* m_announcement = nullptr;

    QList<PlacedControl> m_layout;
    // 0 until the first layout.
    qreal m_layoutScale = 0;
    bool m_columnSized = false;

    std::optional<QCursor> m_mouseIcon;
    QHash<QObject*, velloran::PointerShape> m_hoverPointer;

    bool ListMouseDown = false;
    QPersistentModelIndex DragItem;
};
