// Replays the fuzzers' seed inputs and the inputs that once broke a property
// through the same bodies the fuzzers run, so that the normal build keeps
// every fixed fault fixed. A broken property aborts, naming the input file.
#include "fuzz/targets/FuzzBatchLines.cpp"
#include "fuzz/targets/FuzzBoolean.cpp"
#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzFileDialog.cpp"
#include "fuzz/targets/FuzzPaths.cpp"
#include "fuzz/targets/FuzzResultCheck.cpp"
#include "fuzz/targets/FuzzScramble.cpp"
#include "fuzz/targets/FuzzTargets.h"
#include "logic/engine/ResultCheck.h"
#include "logic/engine/Tags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velloran;

namespace {
using FuzzBody = int (*)(const uint8_t*, size_t);

// The fuzz/corpus and fuzz/regressions folder of each body.
const QList<QPair<QString, FuzzBody>> kBodies = {
    {QStringLiteral("paths"), FuzzPaths},
    {QStringLiteral("scramble"), FuzzScramble},
    {QStringLiteral("batch_lines"), FuzzBatchLines},
    {QStringLiteral("file_dialog"), FuzzFileDialog},
    {QStringLiteral("boolean"), FuzzBoolean},
    {QStringLiteral("result_check"), FuzzResultCheck},
};

// Seeds, and the inputs that once broke a property.
const QStringList kInputKinds = {QStringLiteral("corpus"), QStringLiteral("regressions")};

QString fuzzFolder()
{
    // Not __FILE__: a compiler cache may make it relative to the build.
    return QDir::cleanPath(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../fuzz"));
}
} // namespace

class TestFuzzRegressions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyBodyHasSeeds();
    void noInputWithoutBody();
    void replay_data();
    void replay();
    void probeAndTagReaderAgree();
};

void TestFuzzRegressions::everyBodyHasSeeds()
{
    for (const auto& [name, body] : kBodies) {
        const QDir corpus(fuzzFolder() + QStringLiteral("/corpus/") + name);
        QVERIFY2(!corpus.entryList(QDir::Files).isEmpty(), qPrintable(corpus.path()));
    }
}

void TestFuzzRegressions::noInputWithoutBody()
{
    // An input in a folder no body reads would silently never be replayed.
    QStringList known;
    for (const auto& [name, body] : kBodies)
        known << name;
    for (const QString& kind : kInputKinds) {
        const QDir folder(fuzzFolder() + u'/' + kind);
        for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(known.contains(name), qPrintable(folder.filePath(name)));
    }
}

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("body");
    for (int body = 0; body < kBodies.size(); ++body) {
        const QString& name = kBodies[body].first;
        for (const QString& kind : kInputKinds) {
            const QDir folder(fuzzFolder() + u'/' + kind + u'/' + name);
            for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
                const QString row = kind + u'/' + name + u'/' + file;
                QTest::newRow(qPrintable(row)) << folder.filePath(file) << body;
            }
        }
    }
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, file);
    QFETCH(int, body);
    QFile input(file);
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.errorString()));
    const QByteArray bytes = input.readAll();
    FuzzInputName() = QFile::encodeName(file);
    QCOMPARE(kBodies[body].second(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  size_t(bytes.size())),
             0);
}

// The result check and the tag carrier read one Ogg file alike: a source the
// decoder can open never loses its tags to a reader that cannot find them.
void TestFuzzRegressions::probeAndTagReaderAgree()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    int vorbis = 0;
    for (const QString& kind : kInputKinds) {
        const QDir folder(fuzzFolder() + u'/' + kind + QStringLiteral("/result_check"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            const QString path = scratch.filePath(name);
            QVERIFY(QFile::copy(folder.filePath(name), path));
            const OggVorbisProbe probe = probeOggVorbis(path);
            const SourceTags tags = readOggVorbisTags(path, QStringLiteral(VELLORAN_BIN_DIR));
            const bool headerLost = tags.lost.contains(
                QStringLiteral("the tags (the comment header could not be read)"));
            if (probe.isVorbis) {
                ++vorbis;
                QVERIFY2(!headerLost, qPrintable(kind + u'/' + name));
            }
            if (probe.codec != OggCodec::Vorbis)
                QVERIFY2(headerLost, qPrintable(kind + u'/' + name));
        }
    }
    QVERIFY(vorbis > 0);
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
