#pragma once

// Readable values of Qt's graphical types in GoogleTest's failure messages,
// beside the text types of qt_printers.h.

#include "tests/support/qt_printers.h"

#include <QColor>
#include <QRect>
#include <QSize>

#include <ostream>

/// @brief Prints @p colour as #AARRGGBB.
inline void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}

/// @brief Prints @p size as WxH.
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << "x" << size.height();
}

/// @brief Prints @p rect as X,Y WxH.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
