/*
 * Finds and applies the skin style sheet in the program's folder, reads a cursor from a cursor or
 * icon file with its hot spot, and draws whether this start opens the home page. Each reports
 * failure by throwing RuntimeError, so callers must catch it. applySkin changes the palettes
 * before it reads the file, so a skin that fails to load still leaves the new colours.
 */
#include "app/StartUp.h"

#include "logic/contracts/UserInterface.h"
#include "platform/Environment.h"
#include "platform/Listings.h"
#include "platform/RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QStringDecoder>
#include <QWidget>

using namespace velloran;

namespace {
quint16 le16(const QByteArray& bytes, qsizetype at)
{
    // Little-endian: the bytes 0x02 0x00 give 2. The caller must keep `at + 1` inside `bytes`.
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}
} // namespace

QString velloran::skinPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/x/o.cjs");
}

bool velloran::skinPresent(const QString& programFolder)
{
    return !listDirectory(programFolder + QStringLiteral("/x"), QStringLiteral("o.cjs"),
                          Attr::Normal)
                .isEmpty();
}

void velloran::applySkin(QWidget& window, const QList<QWidget*>& backgroundControls,
                         const QString& programFolder)
{
    // The window comes first, then the controls. Setting Window without a group sets it in every
    // group, while WindowText is copied group by group so that disabled text keeps its own colour.
    for (QWidget* widget : QList<QWidget*>{&window} + backgroundControls) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText,
                             palette.color(group, QPalette::ButtonText));
        widget->setPalette(palette);
    }
    QFile file(skinPath(programFolder));
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrorNumber::PathFileAccessError);
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString sheet = decoder(bytes);
    // Text that is not valid UTF-8, or that holds a NUL byte, is refused before any sheet is set.
    if (decoder.hasError() || bytes.contains('\0'))
        throw RuntimeError(ErrorNumber::PathFileAccessError,
                           QStringLiteral("The skin file could not be loaded."));
    window.setStyleSheet(sheet);
}

QCursor velloran::loadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrorNumber::FileNotFound);
    const QByteArray bytes = file.readAll();
    // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), count; then 16-byte
    // entries whose bytes 4..7 are the hot spot in a cursor.
    if (bytes.size() < 22 || le16(bytes, 0) != 0 || le16(bytes, 4) == 0 ||
        (le16(bytes, 2) != 1 && le16(bytes, 2) != 2))
        throw RuntimeError(ErrorNumber::InvalidPicture);
    QBuffer buffer;
    buffer.setData(bytes);
    // Type 2 is decoded as a cursor and any other type as an icon, matching the check above.
    QImageReader reader(&buffer, le16(bytes, 2) == 2 ? "cur" : "ico");
    const QImage image = reader.read();
    if (image.isNull())
        throw RuntimeError(ErrorNumber::InvalidPicture);
    const bool isCursor = le16(bytes, 2) == 2;
    // A cursor's hot spot is at offsets 10 and 12, the first entry's bytes 4..7, which the 22-byte
    // minimum keeps in range. An icon has none, so its centre is used: a 32 by 32 image gives 16,
    // 16.
    const int hotX = isCursor ? le16(bytes, 10) : image.width() / 2;
    const int hotY = isCursor ? le16(bytes, 12) : image.height() / 2;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void velloran::homePageDraw(Environment& environment, UserInterface& ui)
{
    environment.seedRandom(environment.secondsSinceMidnight());
    // Only n equal to 7 opens the page. Because `&&` short-circuits, the browser is asked only
    // then, and a refusal is thrown rather than ignored.
    const int n = int(environment.random() * 100) + 1;
    if (n == 7 && !ui.openWithDesktop(QLatin1String(kHomePage)))
        throw RuntimeError(ErrorNumber::NoAssociation);
}
