// The add-folder command over a large tree against find on the same tree, at
// two sizes ten times apart.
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
constexpr int kAlbumsPerArtist = 49; // an artist's folder and 49 albums: 50 folders
constexpr int kFilesPerFolder = 10;
constexpr int kRepeats = 5;
// Half of the names match "*.ogg" in some letter case.
const char* const kExtensions[kFilesPerFolder] = {".ogg", ".mp3", ".OGG",  ".jpg", ".Ogg",
                                                  ".txt", ".oGg", ".flac", ".ogG", ".ogg.bak"};

// The two sizes, in artists: 2,000 folders and 20,000 files, then ten times
// that, so that a cost growing faster than the tree shows.
constexpr int kSmallArtists = 40;
constexpr int kLargeArtists = 400;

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

// `folders` and `files` count what was made below the root.
void makeTree(const QString& root, int artists, int& folders, int& files)
{
    folders = files = 0;
    for (int a = 1; a <= artists; ++a) {
        const QString artist = root + QStringLiteral("/Artist %1").arg(a);
        folders += QDir().mkpath(artist) ? 1 : 0;
        files += makeFiles(artist);
        for (int b = 1; b <= kAlbumsPerArtist; ++b) {
            const QString album = artist + QStringLiteral("/Album Title %1").arg(b);
            folders += QDir().mkpath(album) ? 1 : 0;
            files += makeFiles(album);
        }
    }
}

struct Scan
{
    Measure::Cost cost;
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
    lastPass = Measure::nowNs();
    const Measure::Cost cost = Measure::costOf([&] {
        QTest::mouseClick(window.control<QPushButton>("PushButton3"), Qt::LeftButton);
        // The view lays out and paints what was appended since the last pass.
        QCoreApplication::processEvents();
    });
    window.environment.events.setObserver({});
    longestGap = std::max(longestGap, Measure::nowNs() - lastPass);
    return {cost, double(longestGap) / 1e6, window.form().fileList().count()};
}

Scan scanWithFind(const QString& root)
{
    QByteArray found;
    const Measure::Cost cost = Measure::costOf([&] {
        found = Measure::runCapturing(QStringLiteral("find"),
                                      {root, QStringLiteral("-iname"), QStringLiteral("*.ogg")});
    });
    return {cost, 0, int(found.count('\n'))};
}

struct TreeScans
{
    int folders = 0;
    int files = 0;
    Measure::Cost scan; // medians
    Measure::Cost find;
    double gapMs = 0;
    double worstGapMs = 0;
};

// Makes a tree of `artists` and scans it, by the window and by find, each
// once unmeasured (so that both find the tree in the cache), then kRepeats
// times side by side. False, with the figure failed, when the rows are wrong.
bool scanTree(BenchReport& report, BenchWindow& window, const QString& root, int artists,
              TreeScans& result)
{
    makeTree(root, artists, result.folders, result.files);
    if (result.folders != artists * (1 + kAlbumsPerArtist) ||
        result.files != result.folders * kFilesPerFolder) {
        report.failure(
            QStringLiteral("making the tree"),
            QStringLiteral("%1 folders, %2 files").arg(result.folders).arg(result.files));
        return false;
    }
    scanWithFind(root);
    scanWithTheWindow(window, root);
    QList<Measure::Cost> scans, finds;
    QList<double> gaps;
    int rows = 0, found = 0;
    for (int i = 0; i < kRepeats; ++i) {
        const Scan byFind = scanWithFind(root);
        const Scan byWindow = scanWithTheWindow(window, root);
        finds << byFind.cost;
        scans << byWindow.cost;
        gaps << byWindow.longestGapMs;
        rows = byWindow.rows;
        found = byFind.rows;
    }
    window.form().fileList().clear();
    if (rows != found || rows != result.files / 2) {
        report.failure(QStringLiteral("the scan of %L1 files").arg(result.files),
                       QStringLiteral("%1 rows, find found %2, %3 expected")
                           .arg(rows)
                           .arg(found)
                           .arg(result.files / 2));
        return false;
    }
    result.scan = Measure::median(scans);
    result.find = Measure::median(finds);
    result.gapMs = Measure::median(gaps);
    result.worstGapMs = *std::max_element(gaps.cbegin(), gaps.cend());
    return true;
}

// The comparison with find has its target at the small size; the large one
// is held to how the cost per file grows instead.
void reportScans(BenchReport& report, const TreeScans& tree, bool againstFind)
{
    const QString size = QStringLiteral("%L1 files").arg(tree.files);
    const QString scan = size + QStringLiteral(": scan into the list vs find");
    if (againstFind)
        report.ratioTarget(scan, tree.scan.ms, tree.find.ms, BenchReport::Unit::Milliseconds, 3.0);
    else
        report.info(scan, tree.scan.ms, tree.find.ms, BenchReport::Unit::Milliseconds);
    report.limitTarget(size + QStringLiteral(": longest gap between event passes"), tree.gapMs, 0,
                       BenchReport::Unit::Milliseconds, 50);
    report.info(size + QStringLiteral(": longest gap, worst run"), tree.worstGapMs, 0,
                BenchReport::Unit::Milliseconds);
}

double nsPerFile(double ms, int files)
{
    return ms * 1e6 / files;
}
} // namespace

void FolderScanFigure(BenchReport& report, const QString& scratch)
{
    report.section(QStringLiteral("2. Folder scan: 2,000 folders and 20,000 files, then 20,000 "
                                  "and 200,000; the add-folder command on the window vs find "
                                  "-iname, median of %1 at each size")
                       .arg(kRepeats));
    report.note(QStringLiteral("Costs per file are processor time."));
    PairedShell shell{QString()};
    BenchWindow window(shell);
    TreeScans small, large;
    const QString smallRoot = scratch + QStringLiteral("/Music");
    const QString largeRoot = scratch + QStringLiteral("/Large Music");
    if (!scanTree(report, window, smallRoot, kSmallArtists, small))
        return;
    reportScans(report, small, true);
    const bool scanned = scanTree(report, window, largeRoot, kLargeArtists, large);
    // Not left behind for the figures that follow.
    QDir(smallRoot).removeRecursively();
    QDir(largeRoot).removeRecursively();
    if (!scanned)
        return;
    reportScans(report, large, false);
    const QString growth =
        QStringLiteral("per file, %L1 vs %L2 files").arg(large.files).arg(small.files);
    report.ratioTarget(
        QStringLiteral("scan ") + growth, nsPerFile(large.scan.processorMs, large.files),
        nsPerFile(small.scan.processorMs, small.files), BenchReport::Unit::Nanoseconds, 1.5);
    // How the file system's own cost grows, for comparison.
    report.info(QStringLiteral("find ") + growth, nsPerFile(large.find.processorMs, large.files),
                nsPerFile(small.find.processorMs, small.files), BenchReport::Unit::Nanoseconds);
}
