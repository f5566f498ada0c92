#pragma once

// The About box's icon: read the largest picture of an Apple icon file and
// bring it down to at most 80 by 80 pixels with Lanczos resampling.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace kestrin {

/// @brief @p source resampled to exactly @p width by @p height pixels with a
/// separable Lanczos-3 filter, on premultiplied ARGB32 so that transparent
/// pixels do not bleed their colour into the edges. Proportions are not kept.
/// @return Format_ARGB32_Premultiplied; a null image when @p source is null or
/// a size is not positive.
QImage lanczos_scale(const QImage& source, int width, int height);

/// @brief The About box's icon and how it was read.
struct AboutIcon {
    QPixmap pixmap;
    /// True when the image reader had no handler for the file and the
    /// toolkit's own loader read it, unscaled.
    bool from_fallback_loader = false;
};

/// @brief Reads "icon.icns" in @p resource_dir: its largest picture, scaled to
/// side by side pixels where side = min(80, width, height), unless it is
/// already that size (never enlarged). Without an image reader for the file,
/// the toolkit's own loader reads it unscaled.
/// @return a null pixmap when there is no such file or it cannot be read.
AboutIcon read_about_icon(const QString& resource_dir);

/// @brief read_about_icon(@p resource_dir).pixmap.
QPixmap load_about_icon(const QString& resource_dir);

} // namespace kestrin
