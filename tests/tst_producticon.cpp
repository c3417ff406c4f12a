#include "app/ProductIcon.h"

#include <QtTest>

using namespace velloran;

// The icon lives in the static core library, whose resources are easy to lose
// at link time or to read before they are registered.
class ProductIconTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hasEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", size) << size;
    }

    void hasEverySize()
    {
        QFETCH(int, size);
        const QIcon icon = productIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // Corners are transparent, the middle is drawn.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
    }
};

QTEST_MAIN(ProductIconTest)
#include "tst_producticon.moc"
