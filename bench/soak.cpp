// velloran-soak: one long run of the real window while the list is edited
// and files are dropped on it in the run's event passes. Checks that every
// good file has its MP3 and reports the memory before, during and after.
#include "BenchWindow.h"
#include "logic/engine/ConversionRun.h"
#include "Measure.h"
#include "PairedShell.h"
#include "support/AudioFixtures.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <QUrl>

using namespace velloran;

namespace {
constexpr int kFiles = 300;
constexpr double kSeconds = 0.5;
// Every so many files is damaged: the run must report it and go on.
constexpr int kDamagedEvery = 25;
constexpr int kEditMilliseconds = 20;
// What the allocator may keep of a run that edited thousands of rows.
constexpr double kMarginMiB = 2.0;

void say(const QString& text)
{
    // Flushed so that each progress line shows at once even when output goes to a pipe.
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

double residentMiB()
{
    // A failed read of -1 KiB comes out as about -0.001 MiB.
    return Measure::kibToMiB(Measure::statusKiB("VmRSS"));
}

// A folder of small files and two loose ones, as a drop from a file manager.
QStringList makeDropItems(const QString& root)
{
    // Four folders of ten files that are not audio, 40 files in all, plus two loose files below.
    for (int a = 0; a < 4; ++a) {
        const QString folder = root + QStringLiteral("/dropped/Album %1").arg(a);
        QDir().mkpath(folder);
        for (int t = 0; t < 10; ++t) {
            QFile file(folder + QStringLiteral("/%1 - Track.ogg").arg(t));
            if (file.open(QIODevice::WriteOnly))
                file.write("not really audio");
        }
    }
    QStringList items{root + QStringLiteral("/dropped")};
    for (const char* name : {"/loose one.ogg", "/loose two.ogg"}) {
        QFile file(root + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        // The name is listed even when the file could not be written.
        items << file.fileName();
    }
    return items;
}

// The edits made while the run goes on: rows appended, rows moved by the
// window's own dragging, files dropped. Rows 1..kFiles are the run's own and
// stay where they are; the run reads each when its turn comes.
class Editor final
{
public:
    Editor(BenchWindow& window, QStringList dropItems)
        : m_window(window), m_dropItems(std::move(dropItems))
    {
    }

    void edit()
    {
        // Cycles through the three edits: steps 0, 3, 6 append, steps 1, 4, 7 move, steps 2, 5, 8
        // drop.
        switch (m_step++ % 3) {
        case 0:
            appendRows();
            break;
        case 1:
            moveRow();
            break;
        default:
            drop();
            break;
        }
    }

    int appended = 0, moved = 0, drops = 0;

private:
    QTreeView* view() const { return m_window.control<QTreeView>("ListView1"); }

    void appendRows()
    {
        // ++appended keeps numbering across calls: the first call adds 1 to 3, the second 4 to 6.
        for (int i = 0; i < 3; ++i)
            m_window.form().fileList().append(
                QStringLiteral("/home/user/Music/Edited/%1.ogg").arg(++appended));
    }

    void moveRow()
    {
        FileListModel& list = m_window.form().fileList();
        // Only rows past the run's first kFiles are moved, and a move needs two of them.
        const int movable = list.count() - kFiles;
        if (movable < 2)
            return;
        const int from = kFiles + int(m_random.bounded(movable));
        // The neighbour below, or above for the last row: with 305 rows, from lies in 300..304,
        // and 304 moves to 303.
        const int to = from + 1 < list.count() ? from + 1 : from - 1;
        // Scrolled first so that both rectangles lie in the visible viewport.
        view()->scrollTo(list.index(from));
        const QPoint start = view()->visualRect(list.index(from)).center();
        const QPoint end = view()->visualRect(list.index(to)).center();
        QWidget* viewport = view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        // Sent with the left button held, between press and release, so that the view starts its
        // own drag as a real mouse would.
        QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
        ++moved;
    }

    void drop()
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& item : std::as_const(m_dropItems))
            urls << QUrl::fromLocalFile(item);
        data.setUrls(urls);
        // As a file manager's drag arrives: it enters, moves, then drops.
        QWidget* viewport = view()->viewport();
        const QPoint at = viewport->rect().center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        // Only drops the view accepted are counted.
        drops += drop.isAccepted() ? 1 : 0;
    }

    BenchWindow& m_window;
    QStringList m_dropItems;
    // A fixed seed, so the moves repeat from run to run.
    QRandomGenerator m_random{20260};
    int m_step = 0;
};
} // namespace

int main(int argc, char* argv[])
{
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;

    say(QStringLiteral("Making %1 files of %2 s ...").arg(kFiles).arg(kSeconds));
    QStringList sources;
    if (!Measure::makeOggFiles(scratch.path() + QStringLiteral("/in/file %1.ogg"), kFiles, kSeconds,
                               sources)) {
        say(QStringLiteral("oggenc failed"));
        return 2;
    }
    QStringList good;
    for (int i = 0; i < kFiles; ++i) {
        // Every 25th file, i = 24, 49 and so on, is damaged: 12 of 300.
        if ((i + 1) % kDamagedEvery != 0) {
            good << sources[i];
            continue;
        }
        // Half a file: the decoder stops early and the result is short.
        QFile file(sources[i]);
        // Truncated to half its size; a failed resize stops the soak with 2.
        if (!file.resize(file.size() / 2))
            return 2;
    }
    const QStringList dropItems = makeDropItems(scratch.path());
    const QString out = Measure::privateFolder(scratch.path() + QStringLiteral("/out"));

    PairedShell shell{QString()};
    BenchWindow window(shell);
    // The window's TEMP points at a private work folder.
    window.environment.variables.insert(
        QStringLiteral("TEMP"), Measure::privateFolder(scratch.path() + QStringLiteral("/work")));
    window.control<QLineEdit>("Text1")->setText(out + u'/');
    FileListModel& list = window.form().fileList();
    // All sources become rows 0 to 299 before the run starts.
    list.appendRows(sources);
    QCoreApplication::processEvents();

    const double before = residentMiB();
    double peak = before;
    qint64 passes = 0;
    // Each event pass counts itself and records the highest resident size seen.
    window.environment.events.setObserver([&] {
        ++passes;
        peak = std::max(peak, residentMiB());
    });
    Editor editor(window, dropItems);
    QTimer edits;
    edits.setInterval(kEditMilliseconds);
    // The timer fires only in event passes, so the edits land within the run's own passes.
    QObject::connect(&edits, &QTimer::timeout, [&] { editor.edit(); });
    edits.start();

    say(QStringLiteral("Converting, while the list is edited ..."));
    const qint64 start = Measure::nowNs();
    // The run's event passes happen inside this click, so the time taken spans the run.
    QTest::mouseClick(window.control<QPushButton>("PushButton2"), Qt::LeftButton);
    const double runSeconds = double(Measure::nowNs() - start) / 1e9;
    edits.stop();
    window.environment.events.setObserver({});
    // Drops still queued when the run ended.
    QCoreApplication::processEvents();
    const double afterRun = residentMiB();
    const int rowsAfterRun = list.count();

    QStringList missing;
    for (const QString& source : std::as_const(good)) {
        // The expected name keeps the base name: "file 001.ogg" gives "file 001.mp3" in the output
        // folder.
        const QString mp3 = out + u'/' + QFileInfo(source).completeBaseName() + u".mp3";
        // Within a tenth of a second of the 0.5 s each good file was made with.
        if (std::abs(AudioFixtures::mp3Duration(mp3) - kSeconds) > 0.1)
            missing << mp3;
    }
    // 300 files less the 288 good ones: 12.
    const int damaged = kFiles - int(good.size());
    const QStringList boxes = window.ui.boxTexts();
    // Exactly one message box, starting with the Done text and holding the failure heading filled
    // in with 12 and 300.
    const bool reported =
        boxes.size() == 1 && boxes[0].startsWith(QLatin1String(RunMessage::Done)) &&
        boxes[0].contains(QString::fromLatin1(RunMessage::FailedHeading).arg(damaged).arg(kFiles));

    // This click should empty the list, which cleared then checks.
    QTest::mouseClick(window.control<QPushButton>("PushButton7"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const double afterClear = residentMiB();
    const bool cleared = list.count() == 0;
    // Resident size after clearing must come within 2 MiB of the size before the run.
    const bool returned = afterClear <= before + kMarginMiB;

    say(QStringLiteral("Run: %1 files (%2 damaged) in %3 s, %4 event passes; %5 rows appended, "
                       "%6 moves, %7 drops; %8 rows at the end")
            .arg(kFiles)
            .arg(damaged)
            .arg(runSeconds, 0, 'f', 1)
            .arg(passes)
            .arg(editor.appended)
            .arg(editor.moved)
            .arg(editor.drops)
            .arg(rowsAfterRun));
    say(QStringLiteral("Results: %1 of %2 good files have their MP3 of %3 s%4")
            .arg(good.size() - missing.size())
            .arg(good.size())
            .arg(kSeconds)
            .arg(missing.isEmpty() ? QString()
                                   : QStringLiteral("; missing: ") + missing.join(u", ")));
    say(QStringLiteral("Closing message %1: %2")
            .arg(reported ? QStringLiteral("as expected") : QStringLiteral("UNEXPECTED"))
            .arg(boxes.join(QStringLiteral(" | ")).left(200).replace(u'\n', u' ')));
    say(QStringLiteral("Memory (VmRSS): before the run %1 MiB, peak %2 MiB, after the run %3 MiB, "
                       "after clearing the list %4 MiB")
            .arg(before, 0, 'f', 1)
            .arg(peak, 0, 'f', 1)
            .arg(afterRun, 0, 'f', 1)
            .arg(afterClear, 0, 'f', 1));
    say(QStringLiteral("Memory returned to within %1 MiB of the start: %2")
            .arg(kMarginMiB, 0, 'f', 0)
            .arg(returned ? QStringLiteral("yes") : QStringLiteral("NO")));
    // Passing needs every good MP3, the expected message, an empty list and memory returned.
    const bool ok = missing.isEmpty() && reported && cleared && returned;
    say(ok ? QStringLiteral("Soak PASSED") : QStringLiteral("Soak FAILED"));
    return ok ? 0 : 1;
}
