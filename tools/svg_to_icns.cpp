// Renders the application's SVG icon into an Apple icon file, and optionally
// into one PNG, at build time. Usage:
//   svg_to_icns <icon.svg> <icon.icns> [<icon.png> <side>]
// Needs Qt's image-formats plugin. Its icns writer stores one picture per
// file, so each size is rendered from the SVG and written on its own, and the
// entries are gathered into one file with a table of contents.

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <iterator>

namespace {

constexpr int ICNS_SIDES[] = {16, 32, 64, 128, 256, 512, 1024};
constexpr int ICNS_HEADER = 8; // four-letter type, then big-endian length including the header

int fail(const QString& message)
{
    std::fprintf(stderr, "svg_to_icns: %s\n", qPrintable(message));
    return 1;
}

QImage render(QSvgRenderer& renderer, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    return image;
}

void put_u32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

quint32 get_u32(const QByteArray& data, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// The icon entries (everything but the table of contents) of an icns file.
QList<QByteArray> icns_entries(const QByteArray& file)
{
    QList<QByteArray> entries;
    qsizetype at = ICNS_HEADER;
    while (at + ICNS_HEADER <= file.size()) {
        const quint32 length = get_u32(file, at + 4);
        if (length < ICNS_HEADER || at + length > file.size())
            return {};
        if (file.mid(at, 4) != "TOC ")
            entries.append(file.mid(at, length));
        at += length;
    }
    return entries;
}

QByteArray icns_file(const QList<QByteArray>& entries)
{
    QByteArray toc("TOC ");
    put_u32(toc, quint32(ICNS_HEADER + 8 * entries.size()));
    qsizetype total = ICNS_HEADER;
    for (const QByteArray& entry : entries) {
        toc.append(entry.left(ICNS_HEADER));
        total += entry.size();
    }
    total += toc.size();
    QByteArray file("icns");
    put_u32(file, quint32(total));
    file.append(toc);
    for (const QByteArray& entry : entries)
        file.append(entry);
    return file;
}

bool write_image(const QImage& image, const QString& path, const QByteArray& format,
                 QString* error)
{
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 5)
        return fail(QStringLiteral("usage: svg_to_icns <icon.svg> <icon.icns> [<icon.png> <side>]"));

    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read %1 as SVG").arg(args[1]));
    if (!QImageWriter::supportedImageFormats().contains("icns"))
        return fail(QStringLiteral("Qt has no icns writer; install Qt's image-formats plugin"));

    QList<QByteArray> entries;
    for (int side : ICNS_SIDES) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "icns");
        if (!writer.write(render(renderer, side)))
            return fail(QStringLiteral("cannot encode the %1 pixel icon: %2")
                            .arg(side)
                            .arg(writer.errorString()));
        const QList<QByteArray> written = icns_entries(buffer.data());
        if (written.isEmpty())
            return fail(QStringLiteral("the %1 pixel icon came out empty").arg(side));
        entries.append(written);
    }
    QFile icns(args[2]);
    if (!icns.open(QIODevice::WriteOnly) || icns.write(icns_file(entries)) < 0 || !icns.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(args[2], icns.errorString()));
    icns.close();

    QString error;

    // Read it back: a file the About box could not read is a build failure,
    // not a missing icon found at run time.
    QImageReader check(args[2], "icns");
    const QImage first = check.read();
    if (first.isNull() || check.imageCount() != int(std::size(ICNS_SIDES)))
        return fail(QStringLiteral("%1 does not read back as a multi-size icon").arg(args[2]));

    if (args.size() == 5) {
        bool ok = false;
        const int side = args[4].toInt(&ok);
        if (!ok || side < 16 || side > 4096)
            return fail(QStringLiteral("bad PNG side %1").arg(args[4]));
        if (!write_image(render(renderer, side), args[3], "png", &error))
            return fail(error);
    }
    return 0;
}
