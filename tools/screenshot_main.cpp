// Shows the real main window with a few files in its list and saves a picture
// of it, for the README. Run under a display (scripts/screenshot uses Xvfb).
// With --dark the desktop's colour scheme is a dark one.
#include "app/Form1.h"
#include "logic/contracts/ApplicationTitle.h"
#include "logic/contracts/UserInterface.h"
#include "logic/settings/SettingsStore.h"
#include "platform/Environment.h"
#include "platform/LinuxShell.h"

#include <cstdio>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <string_view>

using namespace velloran;

namespace {

// Nothing may wait for a person here: a message is reported and fails the
// picture, and nothing is handed to the desktop.
class UnattendedUserInterface final : public UserInterface
{
public:
    bool messageBox(const QString& text, MessageButtons, MessageIcon, const QString&) override
    {
        std::fprintf(stderr, "the window showed a message: %s\n", qPrintable(text));
        messageShown = true;
        return true;
    }
    QString showOpen(QObject*, const OpenFileRequest&) override { return {}; }
    QString browseForFolder(QObject*, const QString&, const QString&) override { return {}; }
    QString inputBox(QObject*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    bool openWithDesktop(const QString&) override { return true; }

    bool messageShown = false;
};

// A dark scheme as the desktops make them: every colour of the light one with
// its lightness turned over, the hues kept.
QPalette darkened(const QPalette& light)
{
    QPalette dark = light;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            const QColor colour = light.color(g, r).toHsl();
            dark.setColor(g, r,
                          QColor::fromHsl(colour.hslHue(), colour.hslSaturation(),
                                          255 - colour.lightness(), colour.alpha()));
        }
    }
    return dark;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool dark = argc == 3 && argv[1] == std::string_view("--dark");
    if (argc != 2 && !dark) {
        std::fprintf(stderr, "usage: %s [--dark] OUTPUT.png\n", argv[0]);
        return 2;
    }
    const char* output = argv[argc - 1];
    QApplication app(argc, argv);
    if (dark)
        QApplication::setPalette(darkened(QApplication::palette()));
    // A fresh settings store, so the picture never shows this machine's choices.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    SystemEnvironment environment;
    ApplicationTitle applicationTitle;
    UnattendedUserInterface ui;
    SettingsStore settings(config.filePath(QStringLiteral("Velloran.conf")));
    LinuxShell shell(environment.interpreterPath(), [](const QString&) { return true; });
    Form1 form({ui, settings, environment, applicationTitle, shell});
    form.Form_Load();

    form.fileList().appendRows({
        QStringLiteral("/home/ana/Music/Field recordings/dawn chorus.ogg"),
        QStringLiteral("/home/ana/Music/Field recordings/harbour at night.ogg"),
        QStringLiteral("/home/ana/Music/Demos/kitchen piano, take 3.ogg"),
        QStringLiteral("/home/ana/Podcasts/Episode 12 - Bread and Salt.ogg"),
    });
    if (auto* folder = form.findChild<QLineEdit*>(QStringLiteral("Text1")))
        folder->setText(QStringLiteral("/home/ana/Music/MP3"));
    if (auto* list = form.findChild<QTreeView*>(QStringLiteral("ListView1")))
        list->setCurrentIndex(form.fileList().index(1));

    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    // A window manager frames the window a moment after it appears; without
    // one there is no frame to wait for.
    const bool framed =
        QTest::qWaitFor([&] { return form.frameGeometry() != form.geometry(); }, 3000);
    if (!framed)
        std::fprintf(stderr, "no window frame: picturing the window alone\n");
    form.activateWindow();
    form.repaint();
    QCoreApplication::processEvents();
    if (ui.messageShown)
        return 1;

    // What the display shows, frame included.
    const QRect frame = form.frameGeometry();
    QPixmap picture;
    if (QScreen* screen = form.screen())
        picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (picture.isNull())
        picture = form.grab();
    if (!picture.save(QString::fromLocal8Bit(output), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    return 0;
}
