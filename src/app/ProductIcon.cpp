#include "app/ProductIcon.h"

#include <optional>
#include <QDir>
#include <QIconEngine>
#include <QPainter>

using namespace velloran;

// Resources of a static library are not registered on their own; the macro
// has to be used outside any namespace. Registering twice is harmless.
static void RegisterIconResources()
{
    Q_INIT_RESOURCE(velloran_icons);
}

namespace {
// Decoding every size costs the start a few milliseconds and more than a
// megabyte, although a window often never draws its icon (Wayland, no
// display); the sizes are read the first time anything asks for them.
class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(QStringList files) : m_files(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return m_icon ? m_icon->isNull() : m_files.isEmpty(); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& icon()
    {
        if (!m_icon) {
            m_icon.emplace();
            for (const QString& file : std::as_const(m_files))
                m_icon->addFile(file);
        }
        return *m_icon;
    }

    QStringList m_files;
    std::optional<QIcon> m_icon;
};
} // namespace

QIcon velloran::productIcon()
{
    RegisterIconResources();

    // Matched by hand: a name filter would compile a regular expression, and
    // load its library, for nothing else at start-up.
    const QDir folder(QStringLiteral(":/icons"));
    QStringList files;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (name.startsWith(u"velloran-") && name.endsWith(u".png"))
            files << folder.filePath(name);
    }
    return QIcon(new DeferredIconEngine(files));
}
