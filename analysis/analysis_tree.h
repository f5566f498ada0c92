#pragma once

// The list of the analysis view: a flat QTreeView (no hierarchy column,
// uniform rows, headings that do not sort) whose columns start at their
// initial widths and share any width the view has beyond them equally, so
// that the narrow version columns grow readable with the window.

#include <QTreeView>

#include <vector>

namespace kestrin {

class AnalysisTree : public QTreeView {
    Q_OBJECT

public:
    /// @param initial_widths one per column, in pixels; the least each gets.
    AnalysisTree(std::vector<int> initial_widths, QWidget* parent = nullptr);

    /// @brief The column widths for a view @p available pixels wide: each
    /// initial width plus an equal share of what is left (the first columns
    /// take the odd pixels); the initial widths alone when nothing is left.
    static std::vector<int> column_widths(const std::vector<int>& initial_widths, int available);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _fit_columns();

    std::vector<int> initial_widths_;
};

} // namespace kestrin
