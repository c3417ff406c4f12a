/*
 * Starts the program through a WindowFixture and checks the main form it returns: its title, icon,
 * colours, the one list column and the busy pointer. init() clears a settings file and builds a
 * new fixture before every test, so no test sees another's state. The skin, hand-pointer and
 * home-page tests each set one condition before start(): they put a file in the fixture's program
 * folder or set the fixture's environment. A failure there must show as exactly one "Application
 * Error" box that names its line in Form_Load, and the rest of start-up must still run. The last
 * two tests use the fixture's settings store and its endProgram hook.
 */
#include "app/StartUp.h"
#include "support/TempSettings.h"
#include "support/WindowFixture.h"

#include <QDataStream>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

using namespace velloran;

namespace {
// A 16 x 16 cursor file of 32-bit pixels with the given hot spot.
QByteArray cursorFile(int hotX, int hotY)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The colour data is 16*16*4 = 1024 bytes. The mask has one bit a pixel in rows padded to 4
    // bytes, so 16 rows * 4 = 64 bytes.
    const quint32 pixels = 16 * 16 * 4, mask = 16 * 4;
    // Directory header in the cursor layout: a reserved 0, type 2 for a cursor, and one image.
    out << quint16(0) << quint16(2) << quint16(1);
    // The entry gives a size of 16x16 and no palette, and puts the hot spot where an icon keeps
    // planes and bit count. The size counts the 40-byte bitmap header and both arrays. 22 = 6-byte
    // header + 16-byte entry, which is where the image starts.
    out << quint8(16) << quint8(16) << quint8(0) << quint8(0) << quint16(hotX) << quint16(hotY)
        << quint32(40 + pixels + mask) << quint32(22);
    // The bitmap height is 32, twice the width, because in this layout it counts the colour rows
    // and the mask rows together. It has 32 bits a pixel and no compression.
    out << quint32(40) << qint32(16) << qint32(32) << quint16(1) << quint16(32) << quint32(0)
        << quint32(pixels + mask) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // Each pixel is written in blue, green, red, alpha order with full alpha, so the cursor is
    // visible.
    for (int i = 0; i < 16 * 16; ++i)
        out << quint8(0) << quint8(0) << quint8(0xFF) << quint8(0xFF);
    // An all-zero mask lets every pixel come from the colour data.
    for (quint32 i = 0; i < mask; ++i)
        out << quint8(0);
    return bytes;
}
} // namespace

class TestStartUp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void plainStart();
    void skin_data();
    void skin();
    void handPointer_data();
    void handPointer();
    void homePageDrawAtStart_data();
    void homePageDrawAtStart();
    void sampleListRecordedOnlyWhenEmpty();
    void closingEndsTheProgram();

private:
    QStringList applicationErrors() const;

    TempSettings m_settings;
    // Rebuilt in init() on the freshly cleared settings file.
    std::unique_ptr<WindowFixture> fixture;
};

void TestStartUp::init()
{
    // Clearing comes before the fixture is built, so start-up reads an empty settings file.
    m_settings.clear();
    fixture = std::make_unique<WindowFixture>(m_settings.file());
}

QStringList TestStartUp::applicationErrors() const
{
    QStringList texts;
    // Only boxes titled "Application Error" count. Any other message box the start-up shows is
    // ignored here.
    for (const auto& box : fixture->ui.boxes)
        if (box.title == "Application Error")
            texts << box.text;
    return texts;
}

void TestStartUp::plainStart()
{
    Form1& form = fixture->start();
    QVERIFY(fixture->ui.boxes.isEmpty());
    QCOMPARE(form.windowTitle(), QString("Velloran"));
    QCOMPARE(fixture->applicationTitle.text(), QString("Velloran"));
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form.styleSheet().isEmpty());
    auto* list = fixture->control<QTreeView>("ListView1");
    QCOMPARE(list->model()->columnCount(), 1);
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString("OGG File(s)"));
    QCOMPARE(list->header()->sectionSize(0), 467);
    // With no busy work, the pointer starts at 0.
    QCOMPARE(int(form.busySigns().MousePointer()), 0);
}

void TestStartUp::skin_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");
    QTest::newRow("style sheet") << QByteArray("QPushButton { color: #802020; }") << true;
    // The explicit length 8 keeps the zero byte. The 0xFF byte is not valid UTF-8, so the skin
    // must fail to load.
    QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x01skin", 8) << false;
}

void TestStartUp::skin()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    fixture->programFolder.file("x/o.cjs", content);
    Form1& form = fixture->start();
    // The button face comes first, whether the skin then loads or not, with
    // the button's text colour, readable on it under any scheme.
    const QColor face = form.palette().color(QPalette::Button);
    const QColor text = form.palette().color(QPalette::ButtonText);
    // The form and all four named controls must carry the button face as their window colour and
    // the button text as their window text.
    for (const char* name : {"Form1", "Frame5", "Frame1", "Option1", "Option2"}) {
        const QWidget* widget = name == QLatin1String("Form1") ? static_cast<QWidget*>(&form)
                                                               : fixture->control<QWidget>(name);
        QCOMPARE(widget->palette().color(QPalette::Window), face);
        QCOMPARE(widget->palette().color(QPalette::WindowText), text);
    }
    if (loads) {
        QCOMPARE(form.styleSheet(), QString::fromUtf8(content));
        QVERIFY(applicationErrors().isEmpty());
    } else {
        QVERIFY(form.styleSheet().isEmpty());
        QCOMPARE(applicationErrors().size(), 1);
        QVERIFY(applicationErrors().first().contains(
            "\r\nin Kestrune2021/08/31.Form1.Form_Load at line 100\r\r"));
    }
    // The rest of the start-up went on.
    QCOMPARE(form.windowTitle(), QString("Velloran"));
}

void TestStartUp::handPointer_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("errors");
    // An empty content writes no HAND-M.CUR (see the isEmpty check below), so start-up meets no
    // file and reports nothing.
    QTest::newRow("absent") << QByteArray() << false << 0;
    QTest::newRow("cursor file") << cursorFile(3, 5) << true << 0;
    QTest::newRow("not a picture") << QByteArray("hello") << false << 1;
}

void TestStartUp::handPointer()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, custom);
    QFETCH(int, errors);
    if (!content.isEmpty())
        fixture->programFolder.file("HAND-M.CUR", content);
    Form1& form = fixture->start();
    QCOMPARE(applicationErrors().size(), errors);
    if (!applicationErrors().isEmpty())
        QVERIFY(applicationErrors().first().contains("Form_Load at line 106"));
    // The pointer is switched to Custom after start-up, so the cursor shows what Form_Load stored
    // for it.
    form.busySigns().SetMousePointer(PointerShape::Custom);
    if (custom) {
        QCOMPARE(form.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(form.cursor().hotSpot(), QPoint(3, 5));
    } else {
        QCOMPARE(form.cursor().shape(), Qt::PointingHandCursor);
    }
}

void TestStartUp::homePageDrawAtStart_data()
{
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("browserWorks");
    // Across these rows only 0.06 and 0.065 open the page; 0.059 below them and 0.07 and 0.999
    // above do not.
    QTest::newRow("seven") << 0.065 << true << true;
    QTest::newRow("seven, no browser") << 0.06 << true << false;
    QTest::newRow("six") << 0.059 << false << true;
    QTest::newRow("eight") << 0.07 << false << true;
    QTest::newRow("hundred") << 0.999 << false << true;
}

void TestStartUp::homePageDrawAtStart()
{
    QFETCH(double, draw);
    QFETCH(bool, opens);
    QFETCH(bool, browserWorks);
    fixture->environment.draw = draw;
    // seededWith must equal this value afterwards, so start-up seeds its random draw from the
    // seconds count.
    fixture->environment.seconds = 4242;
    fixture->ui.desktopOpens = browserWorks;
    fixture->start();
    QCOMPARE(fixture->environment.seededWith, 4242);
    QCOMPARE(fixture->ui.desktopOpened,
             opens ? QStringList{"https://velloran.example.org/"} : QStringList());
    QCOMPARE(applicationErrors().size(), browserWorks ? 0 : 1);
    if (!browserWorks)
        QVERIFY(applicationErrors().first().contains("Form_Load at line 108"));
}

void TestStartUp::sampleListRecordedOnlyWhenEmpty()
{
    fixture->programFolder.file("Samples/tone.ogg");
    // A non-empty snapshot must survive start-up unchanged.
    fixture->settings.write("Snapshot", "kept");
    fixture->start();
    QCOMPARE(fixture->settings.read("Snapshot"), QString("kept"));

    // An empty snapshot must be replaced by a new, different value built while Samples/tone.ogg is
    // present.
    fixture->settings.write("Snapshot", "");
    fixture->start();
    QVERIFY(!fixture->settings.read("Snapshot").isEmpty());
    QVERIFY(fixture->settings.read("Snapshot") != "kept");
}

void TestStartUp::closingEndsTheProgram()
{
    Form1& form = fixture->start();
    int ended = 0;
    // The hook is set after start(), and closing the form must call it exactly once.
    fixture->endProgram = [&] { ++ended; };
    form.close();
    QCOMPARE(ended, 1);
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
