// Writes Fusion's group box frame image as a C++ header of premultiplied ARGB
// pixels, so that the program draws the frame without decoding a PNG at
// start-up (the decoder's code and its buffers were a sixth of a megabyte of
// the start's peak memory). Run by the build: velloran-frame-image OUT.h
#include <cstdio>
#include <QFile>
#include <QImageReader>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.h\n", argv[0]);
        return 2;
    }
    // The image is one of Qt Widgets' own resources: make sure the library is loaded.
    if (QStyleFactory::keys().isEmpty())
        return 1;
    QImageReader reader(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read Fusion's group box image: %s\n",
                     qPrintable(reader.errorString()));
        return 1;
    }
    QByteArray text = "// Made by velloran-frame-image from Qt's Fusion style.\n#pragma once\n\n"
                      "#include <cstdint>\n\nnamespace velloran::fusionFrame {\n";
    text += "inline constexpr int kWidth = " + QByteArray::number(image.width()) + ";\n";
    text += "inline constexpr int kHeight = " + QByteArray::number(image.height()) + ";\n";
    text += "alignas(4) inline constexpr std::uint32_t kPixels[] = {";
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        text += "\n   ";
        for (int x = 0; x < image.width(); ++x)
            text += " 0x" + QByteArray::number(line[x], 16).rightJustified(8, '0') + "u,";
    }
    text += "\n};\n} // namespace velloran::fusionFrame\n";
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
