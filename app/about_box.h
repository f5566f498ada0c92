#pragma once

// The About box: the icon, the program's name, its version and a line of
// credit, light on dark, in a small fixed window that Escape or Return closes.

#include <QDialog>
#include <QFont>
#include <QSize>
#include <QString>

class QKeyEvent;

namespace kestrin {

/// @brief The credit line under the version, three lines of 35 characters at most.
inline const QString ABOUT_CREDIT =
    QStringLiteral("Built for picture editors who would rather cut than conform.");

/// @brief The licence, shown where the box's fixed blocks leave room for no
/// more: as the whole box's tooltip, and below the text of the box that
/// stands in for it.
inline const QString ABOUT_LICENCE = QStringLiteral("Kestrin is published under the Apache License, Version 2.0.");

/// @brief The font of a text block: @p family at @p point_size, where a family
/// named "<name> Bold" means the bold face of <name> when no family has the
/// whole name. Sizes are macOS points, one logical pixel each.
QFont about_font(const QString& family, int point_size);

/// @brief The size of a text block of @p chars average characters by @p lines
/// lines of @p font.
QSize about_block_size(const QFont& font, int chars, int lines);

/// @brief The About box, built whole by its constructor. The caller centres it
/// on the screen and opens it modally; each request builds a new one (set
/// Qt::WA_DeleteOnClose on one made with new).
class AboutBox : public QDialog {
    Q_OBJECT

public:
    /// @param main_window the window it belongs to and stays in front of.
    /// @param version the version text shown after "Version ".
    /// @param resource_dir the folder that may hold "icon.icns".
    AboutBox(QWidget* main_window, const QString& version, const QString& resource_dir);

    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 215;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// @brief Places the icon at the top of @p area when it can be read;
    /// otherwise places nothing. Never throws.
    void _try_display_icon(QWidget* area);

    /// @brief Places the name, version and credit blocks below the icon.
    void _create_about_text_widgets(QWidget* area, const QString& version, const QString& credit);

    QString resource_dir_;
};

} // namespace kestrin
