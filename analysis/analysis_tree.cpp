#include "analysis/analysis_tree.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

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
    heading->setSectionsClickable(false);
    heading->setSectionsMovable(false);
    heading->setStretchLastSection(false);
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The model may come later; the widths follow each reset of the columns.
    connect(heading, &QHeaderView::sectionCountChanged, this, [this] { _fit_columns(); });
}

std::vector<int> AnalysisTree::column_widths(const std::vector<int>& initial_widths, int available)
{
    std::vector<int> widths = initial_widths;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int slack = available - total;
    if (slack <= 0 || widths.empty())
        return widths;
    const int count = int(widths.size());
    for (int i = 0; i < count; ++i)
        widths[std::size_t(i)] += slack / count + (i < slack % count ? 1 : 0);
    return widths;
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
    const std::vector<int> widths = column_widths(initial_widths_, viewport()->width());
    for (std::size_t column = 0; column < widths.size() && int(column) < heading->count(); ++column)
        heading->resizeSection(int(column), widths[column]);
}

} // namespace kestrin
