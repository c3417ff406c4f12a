// The add-folder command over a large tree against find on the same tree.
#include "BenchReport.h"
#include "BenchWindow.h"
#include "Figures.h"
#include "Measure.h"
#include "PairedShell.h"

#include <fcntl.h>
#include <QDir>
#include <QPushButton>
#include <QtTest>
#include <unistd.h>

using namespace velloran;

namespace {
constexpr int kArtists = 40;
constexpr int kAlbumsPerArtist = 49; // 40 + 40 x 49 = 2,000 folders
constexpr int kFilesPerFolder = 10;  // 20,000 files
constexpr int kRepeats = 5;
// Half of the names match "*.ogg" in some letter case.
const char* const kExtensions[kFilesPerFolder] = {".ogg", ".mp3", ".OGG",  ".jpg", ".Ogg",
                                                  ".txt", ".oGg", ".flac", ".ogG", ".ogg.bak"};

int makeFiles(const QString& folder)
{
    int made = 0;
    for (int k = 0; k < kFilesPerFolder; ++k) {
        const QString name = QStringLiteral("%1 - Track Title%2")
                                 .arg(k + 1, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(kExtensions[k]));
        const int fd = ::open(QFile::encodeName(folder + u'/' + name).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++made;
        }
    }
    return made;
}

// The tree's root; `folders` and `files` count what was made below it.
QString makeTree(const QString& scratch, int& folders, int& files)
{
    const QString root = scratch + QStringLiteral("/Music");
    folders = files = 0;
    for (int a = 1; a <= kArtists; ++a) {
        const QString artist = root + QStringLiteral("/Artist %1").arg(a);
        folders += QDir().mkpath(artist) ? 1 : 0;
        files += makeFiles(artist);
        for (int b = 1; b <= kAlbumsPerArtist; ++b) {
            const QString album = artist + QStringLiteral("/Album Title %1").arg(b);
            folders += QDir().mkpath(album) ? 1 : 0;
            files += makeFiles(album);
        }
    }
    return root;
}

struct Scan
{
    double ms = 0;
    double longestGapMs = 0;
    int rows = 0;
};

// The add-folder button, answered with "ogg" and the tree's root.
Scan scanWithTheWindow(BenchWindow& window, const QString& root)
{
    window.form().fileList().clear();
    QCoreApplication::processEvents();
    window.ui.inputAnswers = {QStringLiteral("ogg")};
    window.ui.folderAnswers = {root};

    qint64 lastPass = 0;
    qint64 longestGap = 0;
    window.environment.events.setObserver([&] {
        const qint64 now = Measure::nowNs();
        longestGap = std::max(longestGap, now - lastPass);
        lastPass = now;
    });
    const qint64 start = Measure::nowNs();
    lastPass = start;
    QTest::mouseClick(window.control<QPushButton>("PushButton3"), Qt::LeftButton);
    // The view lays out and paints what was appended since the last pass.
    QCoreApplication::processEvents();
    const qint64 end = Measure::nowNs();
    window.environment.events.setObserver({});
    longestGap = std::max(longestGap, end - lastPass);
    return {double(end - start) / 1e6, double(longestGap) / 1e6, window.form().fileList().count()};
}

Scan scanWithFind(const QString& root)
{
    const qint64 start = Measure::nowNs();
    const QByteArray found = Measure::runCapturing(
        QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.ogg")});
    const qint64 end = Measure::nowNs();
    return {double(end - start) / 1e6, 0, int(found.count('\n'))};
}
} // namespace

void FolderScanFigure(BenchReport& report, const QString& scratch)
{
    int folders = 0, files = 0;
    const QString root = makeTree(scratch, folders, files);
    report.section(QStringLiteral("2. Folder scan: %1 folders, %2 files, the add-folder command "
                                  "on the window vs find -iname, median of %3")
                       .arg(folders)
                       .arg(files)
                       .arg(kRepeats));
    PairedShell shell{QString()};
    BenchWindow window(shell);

    // Once each unmeasured, so that both find the tree in the cache.
    scanWithFind(root);
    scanWithTheWindow(window, root);
    QList<double> scans, finds, gaps;
    int rows = 0, found = 0;
    for (int i = 0; i < kRepeats; ++i) {
        const Scan byFind = scanWithFind(root);
        const Scan byWindow = scanWithTheWindow(window, root);
        finds << byFind.ms;
        scans << byWindow.ms;
        gaps << byWindow.longestGapMs;
        rows = byWindow.rows;
        found = byFind.rows;
    }
    if (rows != found || rows != files / 2) {
        report.failure(QStringLiteral("the scan"),
                       QStringLiteral("%1 rows, find found %2, %3 expected")
                           .arg(rows)
                           .arg(found)
                           .arg(files / 2));
        return;
    }
    report.ratioTarget(QStringLiteral("scan into the list vs find"), Measure::median(scans),
                       Measure::median(finds), BenchReport::Unit::Milliseconds, 3.0);
    report.limitTarget(QStringLiteral("longest gap between event passes"), Measure::median(gaps), 0,
                       BenchReport::Unit::Milliseconds, 50);
    report.info(QStringLiteral("longest gap between event passes, worst run"),
                *std::max_element(gaps.cbegin(), gaps.cend()), 0, BenchReport::Unit::Milliseconds);
}
