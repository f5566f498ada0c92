#include "report/change_list_report.h"

#include "analysis/row_colours.h"
#include "common/version.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>


namespace kestrin {

QString kestrin_version() { return QString::fromLatin1(BUILD_VERSION); }

RowTag change_row_tag(const ChangeListRow& row)
{
    if (!row.written)
        return RowTag::skipped;
    if (row.passed_over)
        return RowTag::none;
    switch (row.outcome) {
    case EventOutcome::updated: return RowTag::matched;
    case EventOutcome::downgraded: return RowTag::downgrade;
    default: return RowTag::none;
    }
}

namespace {

// Lengths in points: the writer draws at 72 dots per inch.
constexpr int DPI = 72;
constexpr qreal MARGIN = 28;      // about 10 mm
constexpr qreal CELL_PAD = 2.5;
constexpr qreal BODY_POINTS = 7;
constexpr int MAX_CELL_LINES = 6; // a longer cell is cut: the CSV has it whole
constexpr QChar ELLIPSIS = u'\u2026';
constexpr int CELL_WRAP_FLAGS = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
constexpr int CUT_CELL_FLAGS = Qt::AlignLeft | Qt::AlignTop; // its lines are laid out already
/// The share of the table's width each column takes, left to right.
constexpr std::array<qreal, 11> COLUMN_SHARES = {4, 7, 7, 9, 9, 15.5, 15.5, 6.5, 6.5, 12.5, 5};

QColor _colour(const RowRgb& rgb) { return rgb.set ? QColor(rgb.red, rgb.green, rgb.blue) : QColor(); }

/// @p text as it can be printed: control characters (a line break in a clip
/// name) written as escapes, as the command's messages show them.
QString _printable(const QString& text)
{
    bool clean = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            clean = false;
            break;
        }
    if (clean)
        return text;
    QString shown;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n': shown += QStringLiteral("\\n"); break;
        case u'\r': shown += QStringLiteral("\\r"); break;
        case u'\t': shown += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
    }
    return shown;
}

/// Cells of printable ASCII, laid out and drawn glyph by glyph. A long list
/// draws a hundred thousand cells, and the full text layout (itemizing,
/// shaping) took about half of its time; these characters need no shaping,
/// so their glyphs and kerned advances come from the font directly, and a
/// row's cells go to the printer as one run. Any other text takes the full
/// layout.
class AsciiCells {
public:
    /// @p pixel_size: the font's size in the writer's units.
    AsciiCells(const QFont& font, qreal pixel_size) : raw_(QRawFont::fromFont(font))
    {
        if (raw_.isValid())
            raw_.setPixelSize(pixel_size);
    }

    /// The glyphs of the cells of one line, placed on the page.
    struct Line {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    /// One cell's glyphs, their advances and the width they take.
    struct Run {
        QList<quint32> glyphs;
        QList<QPointF> advances;
        qreal width = 0;
    };

    /// The glyphs of @p text, or nothing when it needs the full layout.
    std::optional<Run> shape(const QString& text) const
    {
        if (!raw_.isValid() || text.isEmpty())
            return std::nullopt;
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return std::nullopt;
        Run run;
        run.glyphs = raw_.glyphIndexesForString(text);
        if (run.glyphs.size() != text.size() || run.glyphs.contains(0u))
            return std::nullopt; // a character the font lacks: the layout falls back
        run.advances =
            raw_.advancesForGlyphIndexes(run.glyphs, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
        for (const QPointF& advance : run.advances)
            run.width += advance.x();
        return run;
    }

    /// Adds @p run to @p line from @p baseline on.
    static void add(const Run& run, QPointF baseline, Line& line)
    {
        qreal x = baseline.x();
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            line.glyphs.append(run.glyphs[i]);
            line.positions.append(QPointF(x, baseline.y()));
            x += run.advances[i].x();
        }
    }

    void draw(QPainter& painter, const Line& line) const
    {
        if (line.glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(line.glyphs);
        run.setPositions(line.positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }

private:
    QRawFont raw_;
};

/// Lays the list out on pages and paints it.
class ReportPainter {
public:
    ReportPainter(const ChangeListReport& report, QPdfWriter& writer)
        : report_(report), writer_(writer), body_(_font(BODY_POINTS, false)), bold_(_font(BODY_POINTS, true)),
          heading_(_font(14, true)), body_metrics_(body_, &writer), bold_metrics_(bold_, &writer),
          heading_metrics_(heading_, &writer), ascii_(body_, BODY_POINTS * DPI / 72.0)
    {
        width_ = writer.width();
        height_ = writer.height();
        line_ = body_metrics_.lineSpacing();
        qreal x = 0;
        qreal total_share = 0;
        for (const qreal share : COLUMN_SHARES)
            total_share += share;
        for (const qreal share : COLUMN_SHARES) {
            const qreal w = width_ * share / total_share;
            columns_.push_back({x, w});
            x += w;
        }
    }

    /// Paints the whole list and finishes the document.
    /// @throws what painting throws (std::bad_alloc when memory runs out);
    /// the document is then unfinished, to be thrown away.
    void paint()
    {
        // Ending a painter on the writer finishes the document: the last
        // page, the fonts and the tail are written then, which takes memory.
        // Its destructor would do that work while a failure unwinds, and a
        // second failure there ends the program; so the painter is ended
        // here, on either path, and never left to its destructor.
        auto painter = std::make_unique<QPainter>();
        bool ending = false;
        try {
            if (!painter->begin(&writer_))
                throw std::runtime_error("the printer cannot start the document");
            painter_ = painter.get();
            _lay_out();
            _fit_repeated_texts();
            for (std::size_t page = 0; page < pages_.size(); ++page) {
                if (page != 0)
                    writer_.newPage();
                _paint_page(page);
            }
            ending = true;
            if (!painter->end())
                throw std::runtime_error("the printer cannot finish the document");
        } catch (...) {
            _abandon(std::move(painter), ending);
            throw;
        }
    }

private:
    struct Column {
        qreal x;
        qreal width;
    };
    struct Page {
        std::size_t first_row;
        std::size_t end_row;
    };

    /// After a failure: gives back the layout's memory and ends @p painter
    /// if it can be ended without a failure escaping. A painter whose end
    /// failed part-way (@p ending) is not ended again: the work would start
    /// over on a half-written document. One that cannot be ended is let go
    /// without its destructor, which would try again; the writer it paints
    /// on is destroyed with everything it wrote.
    void _abandon(std::unique_ptr<QPainter> painter, bool ending) noexcept
    {
        painter_ = nullptr;
        std::vector<std::vector<QString>>().swap(cells_);
        std::vector<qreal>().swap(heights_);
        std::vector<Page>().swap(pages_);
        if (!ending && painter->isActive()) {
            try {
                painter->end();
            } catch (...) {
                // Still active: let go of below.
            }
        }
        if (painter->isActive())
            (void)painter.release();
    }

    static QFont _font(qreal points, bool bold)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    qreal _page_header_height() const { return line_ * 2; }
    qreal _footer_height() const { return line_ * 2; }

    std::vector<std::pair<QString, QString>> _heading_lines() const
    {
        const ChangeList& list = report_.list;
        std::vector<std::pair<QString, QString>> lines = {
            {QStringLiteral("EDL"), QDir::toNativeSeparators(report_.edl_file)},
            {QStringLiteral("Bin"), QDir::toNativeSeparators(report_.bin_file)},
            {QStringLiteral("Options"), options_words(list)},
            {QStringLiteral("Made"), QLocale::system().toString(report_.made, QLocale::LongFormat)
                                         + QStringLiteral(" by Kestrin ") + report_.version},
        };
        if (!list.passed_over_line.isEmpty())
            lines.emplace_back(QStringLiteral("Passed over"), list.passed_over_line);
        return lines;
    }

    qreal _totals_height() const
    {
        const std::size_t count = total_lines(report_.list).size();
        return line_ * qreal((count + TOTAL_COLUMNS - 1) / TOTAL_COLUMNS) + line_ * 1.5;
    }

    /// The first page's heading above the table: title, the lines, the totals.
    qreal _first_page_heading_height() const
    {
        return heading_metrics_.lineSpacing() * 1.5 + line_ * qreal(_heading_lines().size()) + line_ * 0.5
            + _totals_height();
    }

    /// Fits one cell's text to @p column, as _paint_row draws it, and gives
    /// the height it takes. A text that wraps to more than MAX_CELL_LINES
    /// lines is cut to them, its last line ending in an ellipsis so that
    /// the cut shows (the CSV has the text whole), and given as its lines
    /// joined by LF, which marks a cut cell: any other has its line breaks
    /// written out by _printable.
    /// A cell that wraps is measured by the painter that draws it, with the
    /// flags it is drawn with: the font's metrics alone can break the lines
    /// elsewhere, and put less leading between them than the painter does.
    qreal _fit_cell(QString& text, const Column& column) const
    {
        const qreal room = column.width - 2 * CELL_PAD;
        if (text.isEmpty() || _width(text) <= room)
            return line_;
        const qreal TALL = line_ * MAX_CELL_LINES * 4; // room for more lines than a cell has
        painter_->setFont(body_);
        const qreal height = painter_->boundingRect(QRectF(0, 0, room, TALL), CELL_WRAP_FLAGS, text).height();
        // Every line takes a line spacing or more: a text not taller than
        // the lines a cell holds, and half a line, has no more of them.
        if (height < line_ * (MAX_CELL_LINES + 0.5))
            return height;
        QTextLayout layout(text, body_, &writer_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        int rest = 0; // where the text after the lines taken begins
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            if (lines.size() == MAX_CELL_LINES - 1) {
                rest = line.textStart();
                break;
            }
            lines << text.mid(line.textStart(), line.textLength());
        }
        const bool cut = lines.size() == MAX_CELL_LINES - 1 && layout.createLine().isValid();
        layout.endLayout();
        if (!cut)
            return height;
        QString last = body_metrics_.elidedText(text.mid(rest), Qt::ElideRight, room);
        if (!last.endsWith(ELLIPSIS))
            last = body_metrics_.elidedText(last, Qt::ElideRight, room - body_metrics_.horizontalAdvance(ELLIPSIS))
                + ELLIPSIS;
        lines << last;
        text = lines.join(u'\n');
        return painter_->boundingRect(QRectF(0, 0, room, TALL), CUT_CELL_FLAGS, text).height();
    }

    /// @p text as it is printed: _printable, and every character that no
    /// font of this system can draw given as U+FFFD. Drawn, such a character
    /// would be a box with nothing behind it in the PDF's text, and a
    /// script that needs shaping would take the digits and punctuation after
    /// it into its boxes; in its place they keep their text.
    QString _shown(const QString& text)
    {
        const QString printable = _printable(text);
        QString shown;
        bool replaced = false;
        for (qsizetype i = 0; i < printable.size();) {
            char32_t c = printable[i].unicode();
            qsizetype length = 1;
            if (QChar::isHighSurrogate(c) && i + 1 < printable.size() && printable[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(printable[i], printable[i + 1]);
                length = 2;
            }
            const bool drawn = c < 0x80 || _drawable(c);
            if (!drawn && !replaced) {
                shown = printable.left(i);
                replaced = true;
            }
            if (!drawn)
                shown += QChar::ReplacementCharacter;
            else if (replaced)
                shown += QStringView(printable).sliced(i, length);
            i += length;
        }
        return replaced ? shown : printable;
    }

    /// Whether some font of this system can draw @p c: the body font or one
    /// that Qt falls back to, as the painter does. Characters that draw
    /// nothing of their own (joiners, marks of direction, variation
    /// selectors) count as drawn.
    bool _drawable(char32_t c)
    {
        if (const auto known = drawable_.constFind(c); known != drawable_.cend())
            return *known;
        const bool drawn = QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F)
            || (c >= 0xE0100 && c <= 0xE01EF) || body_metrics_.inFontUcs4(c);
        drawable_.insert(c, drawn);
        return drawn;
    }

    qreal _width(const QString& text) const
    {
        if (const std::optional<AsciiCells::Run> run = ascii_.shape(text))
            return run->width;
        return body_metrics_.horizontalAdvance(text);
    }

    /// The texts every page repeats, fitted to their room once.
    void _fit_repeated_texts()
    {
        const QString title = QStringLiteral("Kestrin change list \u00b7 ") + _shown(report_.list.title);
        repeated_.title = bold_metrics_.elidedText(title, Qt::ElideRight, width_ * 0.6);
        const QString file = _shown(QFileInfo(report_.edl_file).fileName());
        repeated_.file = body_metrics_.elidedText(file, Qt::ElideMiddle, width_ * 0.4);
        const std::vector<QString>& headings = change_list_headings();
        for (std::size_t c = 0; c < headings.size(); ++c)
            repeated_.headings.push_back(
                bold_metrics_.elidedText(headings[c], Qt::ElideRight, columns_[c].width - 2 * CELL_PAD));
    }

    void _lay_out()
    {
        const std::vector<ChangeListRow>& rows = report_.list.rows;
        cells_.resize(rows.size());
        heights_.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::vector<QString> cells = change_list_cells(rows[i]);
            qreal height = line_;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                cells[c] = _shown(cells[c]);
                height = std::max(height, _fit_cell(cells[c], columns_[c]));
            }
            cells_[i] = std::move(cells);
            heights_[i] = height + 2 * CELL_PAD;
        }
        const qreal header_row = line_ + 2 * CELL_PAD;
        const qreal body_top = _page_header_height();
        const qreal body_bottom = height_ - _footer_height();
        std::size_t row = 0;
        bool first = true;
        do {
            qreal y = body_top + (first ? _first_page_heading_height() : 0) + header_row;
            Page page{row, row};
            // At least one row a page, so that a row taller than a page
            // cannot stop the layout.
            while (row < rows.size() && (y + heights_[row] <= body_bottom || page.end_row == page.first_row)) {
                y += heights_[row];
                page.end_row = ++row;
            }
            pages_.push_back(page);
            first = false;
        } while (row < rows.size());
    }

    void _paint_page(std::size_t number)
    {
        QPainter& p = *painter_;
        // The header line of every page.
        p.setPen(Qt::black);
        p.setFont(bold_);
        p.drawText(QRectF(0, 0, width_ * 0.6, line_), Qt::AlignLeft | Qt::AlignVCenter, repeated_.title);
        p.setFont(body_);
        p.drawText(QRectF(width_ * 0.6, 0, width_ * 0.4, line_), Qt::AlignRight | Qt::AlignVCenter,
                   repeated_.file);
        p.setPen(QPen(Qt::black, 0.5));
        p.drawLine(QPointF(0, line_ * 1.25), QPointF(width_, line_ * 1.25));

        qreal y = _page_header_height();
        if (number == 0)
            y = _paint_heading(y);
        y = _paint_table_header(y);
        const Page& page = pages_[number];
        // The lines between the rows go last, all with one pen: changing the
        // pen for each row costs the printer more than the lines do.
        std::vector<QLineF> rules;
        rules.reserve(page.end_row - page.first_row);
        for (std::size_t row = page.first_row; row < page.end_row; ++row) {
            y = _paint_row(row, y);
            rules.emplace_back(QPointF(0, y), QPointF(width_, y));
        }
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0.3));
        p.drawLines(rules.data(), int(rules.size()));

        // The footer.
        p.setPen(Qt::black);
        p.setFont(body_);
        const qreal footer = height_ - line_;
        p.drawText(QRectF(0, footer, width_, line_), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Page %1 of %2").arg(number + 1).arg(pages_.size()));
        p.drawText(QRectF(0, footer, width_ * 0.7, line_), Qt::AlignLeft | Qt::AlignVCenter,
                   QLocale::system().toString(report_.made, QLocale::ShortFormat));
    }

    qreal _paint_heading(qreal y)
    {
        QPainter& p = *painter_;
        const ChangeList& list = report_.list;
        p.setPen(Qt::black);
        p.setFont(heading_);
        const QString title = QStringLiteral("Change list: ") + _shown(list.title);
        p.drawText(QRectF(0, y, width_, heading_metrics_.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   heading_metrics_.elidedText(title, Qt::ElideRight, width_));
        y += heading_metrics_.lineSpacing() * 1.5;
        const qreal label_width = width_ * 0.08;
        for (const auto& [label, text] : _heading_lines()) {
            p.setFont(bold_);
            p.drawText(QRectF(0, y, label_width, line_), Qt::AlignLeft | Qt::AlignVCenter, label + u':');
            p.setFont(body_);
            p.drawText(QRectF(label_width, y, width_ - label_width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                       body_metrics_.elidedText(_shown(text), Qt::ElideMiddle, width_ - label_width));
            y += line_;
        }
        y += line_ * 0.5;
        // The totals, in columns.
        const std::vector<ChangeListTotal> totals = total_lines(list);
        const qreal column_width = width_ / TOTAL_COLUMNS;
        const std::size_t per_column = (totals.size() + TOTAL_COLUMNS - 1) / TOTAL_COLUMNS;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            const qreal x = column_width * qreal(i / per_column);
            const qreal row_y = y + line_ * qreal(i % per_column);
            p.setFont(body_);
            p.drawText(QRectF(x, row_y, column_width * 0.75, line_), Qt::AlignLeft | Qt::AlignVCenter,
                       totals[i].label);
            p.setFont(bold_);
            p.drawText(QRectF(x + column_width * 0.75, row_y, column_width * 0.2, line_),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(totals[i].count));
        }
        return y + _totals_height() - line_ * 0.5;
    }

    qreal _paint_table_header(qreal y)
    {
        QPainter& p = *painter_;
        const qreal height = line_ + 2 * CELL_PAD;
        p.fillRect(QRectF(0, y, width_, height), QColor(0xE0, 0xE0, 0xE0));
        p.setPen(Qt::black);
        p.setFont(bold_);
        for (std::size_t c = 0; c < repeated_.headings.size(); ++c) {
            const Column& column = columns_[c];
            p.drawText(QRectF(column.x + CELL_PAD, y + CELL_PAD, column.width - 2 * CELL_PAD, line_),
                       Qt::AlignLeft | Qt::AlignVCenter, repeated_.headings[c]);
        }
        return y + height;
    }

    qreal _paint_row(std::size_t row, qreal y)
    {
        QPainter& p = *painter_;
        const RowColourPair colours = row_colours(change_row_tag(report_.list.rows[row]));
        const qreal height = heights_[row];
        if (colours.background.set)
            p.fillRect(QRectF(0, y, width_, height), _colour(colours.background));
        p.setPen(colours.text.set ? _colour(colours.text) : QColor(Qt::black));
        p.setFont(body_);
        const std::vector<QString>& cells = cells_[row];
        AsciiCells::Line line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            const Column& column = columns_[c];
            const qreal room = column.width - 2 * CELL_PAD;
            // Most cells fit on their line: drawn at the baseline, they skip
            // the layout that wrapping takes.
            const QPointF baseline(column.x + CELL_PAD, y + CELL_PAD + body_metrics_.ascent());
            if (cells[c].contains(u'\n')) {
                // Cut to lines that fit already (_fit_cell).
                p.drawText(QRectF(column.x + CELL_PAD, y + CELL_PAD, room, height - 2 * CELL_PAD), CUT_CELL_FLAGS,
                           cells[c]);
                continue;
            }
            if (const std::optional<AsciiCells::Run> run = ascii_.shape(cells[c])) {
                if (run->width <= room) {
                    AsciiCells::add(*run, baseline, line);
                    continue;
                }
            } else if (body_metrics_.horizontalAdvance(cells[c]) <= room) {
                p.drawText(baseline, cells[c]);
                continue;
            }
            p.drawText(QRectF(column.x + CELL_PAD, y + CELL_PAD, room, height - 2 * CELL_PAD), CELL_WRAP_FLAGS,
                       cells[c]);
        }
        ascii_.draw(p, line);
        return y + height;
    }

    static constexpr std::size_t TOTAL_COLUMNS = 3;

    const ChangeListReport& report_;
    QPdfWriter& writer_;
    QPainter* painter_ = nullptr;
    QFont body_;
    QFont bold_;
    QFont heading_;
    QFontMetricsF body_metrics_;
    QFontMetricsF bold_metrics_;
    QFontMetricsF heading_metrics_;
    AsciiCells ascii_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal line_ = 0;
    std::vector<Column> columns_;
    std::vector<std::vector<QString>> cells_;
    std::vector<qreal> heights_;
    std::vector<Page> pages_;
    QHash<char32_t, bool> drawable_; ///< _drawable's answers
    struct {
        QString title;
        QString file;
        std::vector<QString> headings;
    } repeated_;
};

} // namespace

QByteArray render_change_list_pdf(const ChangeListReport& report)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(DPI);
        writer.setCreator(QStringLiteral("Kestrin ") + report.version);
        writer.setTitle(QStringLiteral("Change list: ") + report.list.title);
        const QPageSize::PageSizeId size = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
            ? QPageSize::Letter
            : QPageSize::A4;
        writer.setPageLayout(QPageLayout(QPageSize(size), QPageLayout::Landscape,
                                         QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN), QPageLayout::Point));
        ReportPainter(report, writer).paint();
    }
    return bytes;
}

QByteArray print_change_list(const ChangeList& list, const QString& edl_file, const QString& bin_file)
{
    return render_change_list_pdf(
        ChangeListReport{list, edl_file, bin_file, QDateTime::currentDateTime(), kestrin_version()});
}

} // namespace kestrin
