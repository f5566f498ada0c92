/*
 * Turns the stored analysis rows into a three-column Qt table. The model keeps a reference to the
 * rows and a vector of indices into them (shown_), and every role goes through row_at, which maps
 * a display position to a stored row. show_rows replaces the indices and sort changes their order,
 * each inside one model reset, and both end in _sort_shown, which applies the remembered column
 * and order again. Cell texts are shortened for display and wrapped for tooltips by free functions
 * that never split a surrogate pair.
 */
#include "analysis/analysis_model.h"

#include "analysis/row_colours.h"
#include "common/natural_order.h"

#include <algorithm>

namespace kestrin {

namespace {

// An unset RowRgb gives an invalid QColor, which data turns into an empty QVariant so that the
// view keeps its default colour.
QColor _colour(const RowRgb& rgb) { return rgb.set ? QColor(rgb.red, rgb.green, rgb.blue) : QColor(); }

} // namespace

TagColours tag_colours(RowTag tag)
{
    const RowColourPair colours = row_colours(tag);
    return {_colour(colours.background), _colour(colours.text)};
}

namespace {

/// Where a cut of @p text at @p position leaves no half of a surrogate pair.
qsizetype _cut_position(QStringView text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position - 1].isHighSurrogate()
        && text[position].isLowSurrogate())
        return position - 1;
    return position;
}

const QChar ELLIPSIS(0x2026);

} // namespace

QString display_text(const QString& text)
{
    if (text.size() <= DISPLAY_TEXT_LIMIT)
        return text;
    // For a 2500-character text the cut is at 1999, so the ellipsis makes 2000 characters; if a
    // surrogate pair sits at 1998 and 1999, the cut moves to 1998.
    const qsizetype cut = _cut_position(text, DISPLAY_TEXT_LIMIT - 1);
    return text.left(cut) + ELLIPSIS;
}

QString tooltip_text(QStringView text)
{
    const bool cut = text.size() > TOOLTIP_TEXT_LIMIT;
    if (cut)
        text = text.left(_cut_position(text, TOOLTIP_TEXT_LIMIT - 1));
    QString lines;
    // The extra room holds one line break per full line, plus the ellipsis.
    lines.reserve(text.size() + text.size() / TOOLTIP_LINE_LENGTH + 2);
    while (text.size() > TOOLTIP_LINE_LENGTH) {
        // After the last space of the line's last quarter, else at its end.
        qsizetype length = _cut_position(text, TOOLTIP_LINE_LENGTH);
        const qsizetype space = text.left(length).lastIndexOf(u' ');
        // With 80-character lines the threshold is 60: a last space at 70 gives a line of 71
        // characters, while a last space at 40 gives a hard break at 80 (or 79 before a surrogate
        // pair). Each line is at least 60 characters long, so the loop always ends.
        if (space >= TOOLTIP_LINE_LENGTH * 3 / 4)
            length = space + 1;
        lines += text.left(length);
        lines += u'\n';
        text = text.mid(length);
    }
    lines += text;
    if (cut)
        lines += ELLIPSIS;
    return lines;
}

AnalysisModel::AnalysisModel(const std::vector<AnalysisRow>& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows)
{
}

void AnalysisModel::show_rows(std::vector<std::size_t> indices)
{
    beginResetModel();
    shown_ = std::move(indices);
    _sort_shown();
    endResetModel();
}

void AnalysisModel::sort(int column, Qt::SortOrder order)
{
    // Any out-of-range column returns to the stored order. show_rows hands over ascending indices,
    // so sorting them ascending restores that order.
    const bool stored_order = column < 0 || column >= columnCount();
    beginResetModel();
    sort_column_ = stored_order ? -1 : column;
    sort_order_ = order;
    if (stored_order)
        std::sort(shown_.begin(), shown_.end());
    else
        _sort_shown();
    endResetModel();
}

namespace {

/// The number of a version text ("V014", "→ V016", "✗ V003"): its first run
/// of digits; -1 when it has none.
long long _version_number(QStringView text)
{
    long long number = -1;
    for (const QChar c : text) {
        const int digit = c.digitValue();
        if (digit < 0) {
            if (number >= 0)
                break;
            continue;
        }
        // number stays -1 until the first digit, so std::max starts the run at zero. For "✗ V003"
        // the steps give 0, 0 and then 3.
        number = std::max(number, 0LL) * 10 + digit;
        if (number > 1'000'000'000'000LL)
            break; // longer runs all compare as this
    }
    return number;
}

} // namespace

void AnalysisModel::_sort_shown()
{
    if (sort_column_ < 0)
        return;
    const bool descending = sort_order_ == Qt::DescendingOrder;
    if (sort_column_ == 0) {
        // Descending swaps the arguments instead of negating the result. This keeps a strict weak
        // ordering, so stable_sort leaves ties in their current order.
        std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
            return descending ? natural_less(rows_[b].clip_name, rows_[a].clip_name)
                              : natural_less(rows_[a].clip_name, rows_[b].clip_name);
        });
        return;
    }
    // The numbers once per row, not once per comparison.
    std::vector<std::pair<long long, std::size_t>> keyed;
    keyed.reserve(shown_.size());
    for (const std::size_t index : shown_) {
        const AnalysisRow& row = rows_[index];
        // Column 1 reads the EDL version and any other column reads the bin version. Rows with no
        // digits get -1 and come first in ascending order.
        keyed.emplace_back(_version_number(sort_column_ == 1 ? row.edl_version : row.bin_version), index);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        shown_[i] = keyed[i].second;
}

const AnalysisRow& AnalysisModel::row_at(int row) const
{
    // row must lie in 0..rowCount()-1. No check is made here; data calls it only after checkIndex.
    return rows_[shown_[std::size_t(row)]];
}

int AnalysisModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int AnalysisModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ANALYSIS_COLUMNS.size());
}

QVariant AnalysisModel::data(const QModelIndex& index, int role) const
{
    // This rejects indices of other models, rows or columns out of range, and any index with a
    // valid parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AnalysisRow& row = row_at(index.row());
    // The lambda returns a reference, so the full text is not copied before it is cut or wrapped.
    const auto text = [&row](int column) -> const QString& {
        return column == 0 ? row.clip_name : column == 1 ? row.edl_version : row.bin_version;
    };
    switch (role) {
    case Qt::DisplayRole:
        return display_text(text(index.column()));
    case Qt::ToolTipRole:
        return tooltip_text(text(index.column()));
    case Qt::BackgroundRole: {
        const QColor colour = tag_colours(row.tag).background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = tag_colours(row.tag).text;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant AnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal heading has texts. They come from ANALYSIS_COLUMNS as Latin-1.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(ANALYSIS_COLUMNS[std::size_t(section)].heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags AnalysisModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but not edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace kestrin
