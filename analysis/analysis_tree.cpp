#include "analysis/analysis_tree.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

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
