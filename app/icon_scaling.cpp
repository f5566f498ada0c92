#include "app/icon_scaling.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace kestrin {

namespace {

constexpr int LANCZOS_LOBES = 3;
constexpr int MAX_ICON_SIDE = 80;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x)
{
    if (std::abs(x) >= LANCZOS_LOBES)
        return 0.0;
    return sinc(x) * sinc(x / LANCZOS_LOBES);
}

// The taps of one output coordinate: the first source index and one weight
// per source index from there, normalised to sum to 1.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// When shrinking, the kernel is stretched by the scale factor so that it
// averages over every source pixel the output pixel covers.
std::vector<Taps> make_taps(int source_size, int target_size)
{
    const double scale = double(source_size) / target_size;
    const double stretch = std::max(scale, 1.0);
    const double support = LANCZOS_LOBES * stretch;
    std::vector<Taps> all(target_size);
    for (int out = 0; out < target_size; ++out) {
        const double centre = (out + 0.5) * scale - 0.5;
        const int lo = int(std::floor(centre - support)) + 1;
        const int hi = int(std::ceil(centre + support)) - 1;
        Taps& taps = all[out];
        taps.first = lo;
        double sum = 0.0;
        std::vector<double> raw;
        raw.reserve(hi - lo + 1);
        for (int i = lo; i <= hi; ++i) {
            const double w = lanczos((i - centre) / stretch);
            raw.push_back(w);
            sum += w;
        }
        taps.weights.reserve(raw.size());
        for (double w : raw)
            taps.weights.push_back(float(sum != 0.0 ? w / sum : 0.0));
    }
    return all;
}

// Source indices outside the image repeat the edge pixel.
int clamp_index(int i, int size)
{
    return std::clamp(i, 0, size - 1);
}

using Pixel = std::array<float, 4>; // a, r, g, b, premultiplied

QRgb to_rgb(const Pixel& p)
{
    const auto channel = [](float v, int limit) {
        return std::clamp(int(std::lround(v)), 0, limit);
    };
    // Ringing can push a colour above its alpha, which premultiplied data
    // must never hold.
    const int a = channel(p[0], 255);
    return qRgba(channel(p[1], a), channel(p[2], a), channel(p[3], a), a);
}

} // namespace

QImage lanczos_scale(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();

    // Horizontal pass into a float buffer of width x sh.
    const std::vector<Taps> htaps = make_taps(sw, width);
    std::vector<Pixel> middle(size_t(width) * sh);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Taps& taps = htaps[x];
            Pixel acc{};
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const QRgb px = line[clamp_index(taps.first + int(k), sw)];
                const float w = taps.weights[k];
                acc[0] += w * qAlpha(px);
                acc[1] += w * qRed(px);
                acc[2] += w * qGreen(px);
                acc[3] += w * qBlue(px);
            }
            middle[size_t(y) * width + x] = acc;
        }
    }

    // Vertical pass into the result.
    const std::vector<Taps> vtaps = make_taps(sh, height);
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const Taps& taps = vtaps[y];
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            Pixel acc{};
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const Pixel& p = middle[size_t(clamp_index(taps.first + int(k), sh)) * width + x];
                const float w = taps.weights[k];
                for (int c = 0; c < 4; ++c)
                    acc[c] += w * p[c];
            }
            out[x] = to_rgb(acc);
        }
    }
    return result;
}

AboutIcon read_about_icon(const QString& resource_dir)
{
    const QString path = QDir(resource_dir).filePath(QStringLiteral("icon.icns"));
    if (!QFileInfo(path).isFile())
        return {};

    QImageReader reader(path);
    if (!reader.canRead()) {
        // No handler for Apple icons: show what the toolkit's own loader
        // makes of the file, as it comes.
        return {QPixmap(path), true};
    }

    // An Apple icon holds the picture at several sizes; take the largest.
    QImage largest;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        if (largest.isNull()
            || qint64(image.width()) * image.height() > qint64(largest.width()) * largest.height())
            largest = image;
    }
    if (largest.isNull())
        return {};

    const int side = std::min(MAX_ICON_SIDE, std::min(largest.width(), largest.height()));
    if (largest.size() != QSize(side, side))
        largest = lanczos_scale(largest, side, side);
    return {QPixmap::fromImage(largest), false};
}

QPixmap load_about_icon(const QString& resource_dir)
{
    return read_about_icon(resource_dir).pixmap;
}

} // namespace kestrin
