#include "analysis/analysis_tree.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace kestrin {

namespace {

/// A heading row whose sections always keep room for the sort arrow: a
/// heading that fits before a sort still fits with the arrow beside it
/// ("EDL Version", never "EDL Versior").
class AnalysisHeader : public QHeaderView {
public:
    explicit AnalysisHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QSize sectionSizeFromContents(int logical_index) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logical_index);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        // In place of what QHeaderView adds while an arrow is shown (the
        // section's height and a margin, more than the arrow takes), the
        // room the style takes from the heading's text for the arrow: half
        // the height and two margins. The same with or without the arrow, so
        // that no column changes its width when a sort begins or ends.
        if (isSortIndicatorShown())
            size.rwidth() -= size.height() + margin;
        size.rwidth() += size.height() / 2 + 2 * margin;
        return size;
    }
};

} // namespace

AnalysisTree::AnalysisTree(std::vector<int> initial_widths, QWidget* parent)
    : QTreeView(parent), initial_widths_(std::move(initial_widths)), least_widths_(initial_widths_)
{
    setHeader(new AnalysisHeader(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView* heading = header();
    heading->setSectionsClickable(true);
    heading->setSortIndicatorShown(false);
    heading->setSectionsMovable(false);
    heading->setStretchLastSection(false);
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The model may come later; the widths follow each reset of the columns.
    connect(heading, &QHeaderView::sectionCountChanged, this, [this] { _fit_columns(); });
    connect(heading, &QHeaderView::sectionClicked, this, &AnalysisTree::sort_by_heading);
    // A width the user gives a column is its width from then on; the clip
    // name takes what is left.
    connect(heading, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (fitting_ || column < 0 || std::size_t(column) >= initial_widths_.size())
            return;
        initial_widths_[std::size_t(column)] = width;
        if (column != 0)
            _fit_columns();
    });
}

void AnalysisTree::sort_by_heading(int column)
{
    if (column != sort_column_)
        _sort(column, Qt::AscendingOrder);
    else if (sort_order_ == Qt::AscendingOrder)
        _sort(column, Qt::DescendingOrder);
    else
        _sort(-1, Qt::AscendingOrder);
}

void AnalysisTree::show_stored_order()
{
    _sort(-1, Qt::AscendingOrder);
}

void AnalysisTree::_sort(int column, Qt::SortOrder order)
{
    sort_column_ = column;
    sort_order_ = order;
    header()->setSortIndicatorShown(column >= 0);
    header()->setSortIndicator(column, order);
    if (model() != nullptr)
        model()->sort(column, order);
}

std::vector<int> AnalysisTree::column_widths(const std::vector<int>& widths, int available)
{
    std::vector<int> fitted = widths;
    const int slack = available - std::accumulate(widths.begin(), widths.end(), 0);
    if (slack > 0 && !fitted.empty())
        fitted.front() += slack;
    return fitted;
}

int AnalysisTree::_row_height() const
{
    // A row as the delegate lays out one line of text, rows or none.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
}

QSize AnalysisTree::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    hint.setHeight(header()->sizeHint().height() + PREFERRED_ROWS * _row_height() + 2 * frameWidth());
    return hint;
}

std::vector<int> AnalysisTree::_with_headings(std::vector<int> widths) const
{
    const QHeaderView* heading = header();
    // A version column is never narrower than its heading and the arrow a
    // sort shows beside it.
    for (std::size_t column = 1; column < widths.size() && int(column) < heading->count(); ++column)
        widths[column] = std::max(widths[column], heading->sectionSizeHint(int(column)));
    return widths;
}

QSize AnalysisTree::minimumSizeHint() const
{
    // As wide as the columns at their first widths, so that no horizontal
    // scroll bar takes the height of a row at the window's least size (it
    // comes when the user widens a column beyond that).
    const std::vector<int> least = _with_headings(least_widths_);
    const int columns = std::accumulate(least.begin(), least.end(), 0);
    return {columns + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            header()->sizeHint().height() + LEAST_ROWS * _row_height() + 2 * frameWidth()};
}

bool AnalysisTree::is_cut_short(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    // A text the model cut for display is far wider than any column, so the
    // width alone tells. The delegate leaves a margin on either side of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = visualRect(index).width() - 2 * margin;
    return fontMetrics().horizontalAdvance(index.data(Qt::DisplayRole).toString()) > room;
}

bool AnalysisTree::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (is_cut_short(index)) {
        QToolTip::showText(help->globalPos(), index.data(Qt::ToolTipRole).toString(), viewport(),
                           visualRect(index));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void AnalysisTree::resizeEvent(QResizeEvent* event)
{
    // The columns first: the view then sets its scroll bars from their new
    // widths, so that none shows for a moment when the list narrows.
    _fit_columns();
    QTreeView::resizeEvent(event);
}

void AnalysisTree::_fit_columns()
{
    QHeaderView* heading = header();
    const std::vector<int> least = _with_headings(initial_widths_);
    // Nor can the user make a column narrower than a version column's heading.
    int narrowest = 0;
    for (std::size_t column = 1; column < least.size() && int(column) < heading->count(); ++column)
        narrowest = std::max(narrowest, heading->sectionSizeHint(int(column)));
    if (narrowest > heading->minimumSectionSize())
        heading->setMinimumSectionSize(narrowest);
    const std::vector<int> widths = column_widths(least, viewport()->width());
    fitting_ = true;
    for (std::size_t column = 0; column < widths.size() && int(column) < heading->count(); ++column)
        heading->resizeSection(int(column), widths[column]);
    fitting_ = false;
}

} // namespace kestrin
