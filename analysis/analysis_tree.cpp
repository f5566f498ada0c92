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

AnalysisTree::AnalysisTree(std::vector<int> initial_widths, QWidget* parent)
    : QTreeView(parent), initial_widths_(std::move(initial_widths))
{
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
    // A row as the default delegate lays out one line of text.
    return fontMetrics().height() + 4;
}

QSize AnalysisTree::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    hint.setHeight(header()->sizeHint().height() + PREFERRED_ROWS * _row_height() + 2 * frameWidth());
    return hint;
}

QSize AnalysisTree::minimumSizeHint() const
{
    QSize hint = QTreeView::minimumSizeHint();
    // At its least width the columns' own widths overflow the list, so the
    // horizontal scroll bar stands below the rows too.
    const int scroll_bar = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        ? 0
        : horizontalScrollBar()->sizeHint().height();
    hint.setHeight(header()->sizeHint().height() + LEAST_ROWS * _row_height() + scroll_bar + 2 * frameWidth());
    return hint;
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
    QTreeView::resizeEvent(event);
    _fit_columns();
}

void AnalysisTree::_fit_columns()
{
    QHeaderView* heading = header();
    std::vector<int> least = initial_widths_;
    // A version column never starts narrower than its heading (and the
    // arrow a sort shows beside it).
    for (std::size_t column = 1; column < least.size() && int(column) < heading->count(); ++column)
        least[column] = std::max(least[column], heading->sectionSizeHint(int(column)));
    const std::vector<int> widths = column_widths(least, viewport()->width());
    fitting_ = true;
    for (std::size_t column = 0; column < widths.size() && int(column) < heading->count(); ++column)
        heading->resizeSection(int(column), widths[column]);
    fitting_ = false;
}

} // namespace kestrin
