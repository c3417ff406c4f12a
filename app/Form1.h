#pragma once

#include "engine/ConversionRun.h"
#include "engine/RunHost.h"
#include "list/FileListModel.h"

#include <functional>
#include <optional>
#include <QCursor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QWidget>

class ApplicationTitle;
class Environment;
class ErrorTrap;
class ProgressBar;
class QDragMoveEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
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
    int conversionPauseMs = 3000;
    // Ends the program at once when the window closes, also in the middle of
    // a run; a script already started runs on as its own process.
    std::function<void()> endProgram = {};
};

// Values of the window's pointer shape; the busy test compares with Hourglass.
namespace MousePointerShape {
inline constexpr int Default = 0;
inline constexpr int Arrow = 1;
inline constexpr int Hourglass = 11;
inline constexpr int Custom = 99;
} // namespace MousePointerShape

// The main window: the file list, the command buttons, the output options and
// the progress bar.
class Form1 final : public QWidget, public RunHost
{
    Q_OBJECT

public:
    explicit Form1(const Form1Services& services, QWidget* parent = nullptr);

    void Form_Load();
    // The output options as the store holds them; the last statements of the start-up.
    void RestoreOutputOptions(ErrorTrap& trap);

    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int value) override;
    // The image that the custom pointer (99) shows.
    void SetMouseIcon(const QCursor& icon);

    FileListModel& fileList() { return m_fileList; }
    const FileListModel& fileList() const { return m_fileList; }
    ProgressBar* progressBar() const { return ProgressBar1; }
    bool option1Selected() const override;
    bool option2Selected() const override;
    QString text1() const override;

    // True while a conversion run is in progress.
    bool ConvertBusy() const override { return m_convertBusy; }
    void SetConvertBusy(bool busy) override { m_convertBusy = busy; }

    int rowCount() const override { return m_fileList.count(); }
    QString rowText(int row) const override { return m_fileList.text(row); }
    void setProgressValue(double percent) override;
    void setProgressText(const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createControls();
    void connectHandlers();

    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton7_Click();
    void PushButton8_Click();

    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void storeOptions(const char* procedure);
    static void setOptionValue(QRadioButton* option, bool value);

    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint& position);
    void ListView1_MouseUp();
    void ListView1_OLEDragOver(QDragMoveEvent* event);
    void ListView1_OLEDragDrop(const QStringList& paths);
    void removeSelectedRow();
    void Hover(int pointer);
    void moveDragItemTo(const QModelIndex& underPointer, int y);
    QCursor dragPointer() const;

    // The handlers without a trap of their own still report a failure,
    // naming the handler, and the program goes on.
    void runUntrapped(const char* procedure, const std::function<void()>& body);

    Form1Services m_services;
    FileListModel m_fileList;
    ConversionRun m_conversion;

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
    ProgressBar* ProgressBar1 = nullptr;

    bool m_convertBusy = false;
    int m_mousePointer = MousePointerShape::Default;
    std::optional<QCursor> m_mouseIcon;
    QHash<QObject*, int> m_hoverPointer;

    bool ListMouseDown = false;
    QPersistentModelIndex DragItem;
};
