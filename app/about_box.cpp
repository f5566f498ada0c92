#include "app/about_box.h"

#include "app/icon_scaling.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSpacerItem>
#include <QtMath>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace kestrin {

namespace {

const QString BACKGROUND = QStringLiteral("#2d2d2d");
constexpr int FRAME_SPACING = 10;
constexpr int FALLBACK_ICON_SPACING_BELOW = 15;

// A block's own style sheet wins over the application's, which paints frames
// and labels light grey; QTextEdit is a frame.
QString block_style(const QString& colour)
{
    return QStringLiteral("background-color: %1; color: %2; border: none;").arg(BACKGROUND, colour);
}

QVBoxLayout* column_of(QWidget* area)
{
    if (auto* column = qobject_cast<QVBoxLayout*>(area->layout()))
        return column;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

QFont about_font(const QString& family, int point_size)
{
    static const QString BOLD_SUFFIX = QStringLiteral(" Bold");
    QFont font(family);
    // "Arial Bold" names the bold face of Arial. Where no family goes by that
    // name, asking for it gets whatever the system substitutes for unknown
    // names; ask for Arial in bold instead.
    if (family.endsWith(BOLD_SUFFIX)) {
        if (!QFontDatabase::hasFamily(family))
            font.setFamily(family.chopped(BOLD_SUFFIX.size()));
        font.setBold(true);
    }
    // The box's fixed 320 by 215 pixels are laid out for macOS, where a point
    // is one logical pixel. At the 96 dots per inch of other systems the same
    // point sizes come out a third larger and the blocks no longer fit below
    // the icon, so the size is set in those pixels.
    font.setPixelSize(point_size);
    return font;
}

QSize about_block_size(const QFont& font, int chars, int lines)
{
    const QFontMetricsF metrics(font);
    // A font with negative leading sets its lines at its full height.
    const qreal line = std::max(metrics.lineSpacing(), metrics.height());
    return {qCeil(metrics.averageCharWidth() * chars), qCeil(line * lines)};
}

AboutBox::AboutBox(QWidget* main_window, const QString& version, const QString& resource_dir)
    : QDialog(main_window), resource_dir_(resource_dir)
{
    setObjectName(QStringLiteral("about_box"));
    setWindowTitle(QString());
    setStyleSheet(QStringLiteral("QDialog#about_box { background-color: %1; }").arg(BACKGROUND));
    setFixedSize(WIDTH, HEIGHT);
    setToolTip(ABOUT_LICENCE);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(FRAME_SPACING, FRAME_SPACING, FRAME_SPACING, FRAME_SPACING);
    outer->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("about_frame"));
    frame->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(BACKGROUND));
    outer->addWidget(frame);

    auto* column = column_of(frame);
    _try_display_icon(frame);
    _create_about_text_widgets(frame, version, ABOUT_CREDIT);
    column->addStretch(1);

    setFocus(Qt::OtherFocusReason);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void AboutBox::_try_display_icon(QWidget* area)
{
    try {
        const AboutIcon icon = read_about_icon(resource_dir_);
        if (icon.pixmap.isNull())
            return;
        auto* label = new QLabel(area);
        label->setObjectName(QStringLiteral("about_icon"));
        label->setStyleSheet(QStringLiteral("background-color: %1;").arg(BACKGROUND));
        label->setPixmap(icon.pixmap);
        label->setFixedSize(icon.pixmap.size());
        auto* column = column_of(area);
        column->addWidget(label, 0, Qt::AlignHCenter);
        if (icon.from_fallback_loader)
            column->addSpacing(FALLBACK_ICON_SPACING_BELOW);
    } catch (...) {
        // The box is complete without its icon.
    }
}

void AboutBox::_create_about_text_widgets(QWidget* area, const QString& version,
                                          const QString& credit)
{
    struct BlockConfig {
        const char* object_name;
        QString text;
        QString family;
        int point_size;
        QString colour;
        int lines;
        int chars;
        int spacing_below;
    };
    const BlockConfig widgets_config[] = {
        {"about_name", QStringLiteral("Kestrin"), QStringLiteral("Arial Bold"), 18,
         QStringLiteral("white"), 1, 15, 5},
        {"about_version", QStringLiteral("Version ") + version, QStringLiteral("Arial"), 12,
         QStringLiteral("#b0b0b0"), 1, 20, 15},
        {"about_credit", credit, QStringLiteral("Arial"), 12, QStringLiteral("white"), 3,
         35, 20},
    };

    auto* column = column_of(area);
    for (const BlockConfig& config : widgets_config) {
        auto* block = new QTextEdit(area);
        block->setObjectName(QString::fromLatin1(config.object_name));
        const QFont font = about_font(config.family, config.point_size);
        block->setFont(font);
        block->setStyleSheet(block_style(config.colour));
        block->setFrameShape(QFrame::NoFrame);
        block->setFocusPolicy(Qt::NoFocus);
        block->setTextInteractionFlags(Qt::NoTextInteraction);
        block->setReadOnly(true);
        block->viewport()->setCursor(Qt::ArrowCursor);
        block->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        block->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const bool wraps = config.lines > 1;
        block->setLineWrapMode(wraps ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        block->setWordWrapMode(wraps ? QTextOption::WordWrap : QTextOption::NoWrap);
        block->document()->setDocumentMargin(0);
        block->setPlainText(config.text);

        QTextCursor cursor(block->document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.mergeBlockFormat(centred);

        block->setFixedSize(about_block_size(font, config.chars, config.lines));
        column->addWidget(block, 0, Qt::AlignHCenter);
        // Only the space below the last block may give way, should a
        // substituted font make the blocks taller than the box.
        const bool last = &config == &widgets_config[std::size(widgets_config) - 1];
        column->addSpacerItem(new QSpacerItem(0, config.spacing_below, QSizePolicy::Minimum,
                                              last ? QSizePolicy::Preferred : QSizePolicy::Fixed));
    }
}

} // namespace kestrin
