#pragma once

// The list of the analysis view: a flat QTreeView (no hierarchy column,
// uniform rows, headings that do not sort) whose columns start at their
// initial widths and share any width the view has beyond them equally, so
// that the narrow version columns grow readable with the window. It asks
// for eight rows as its preferred height only, so that a larger default
// font never makes the window grow, and a cell too narrow for its text shows
// the whole text as a tooltip.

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

    /// @brief Rows the list asks room for: its preferred height, never its least.
    static constexpr int PREFERRED_ROWS = 8;

    /// @brief The heading, PREFERRED_ROWS rows and the frame high.
    QSize sizeHint() const override;
    /// @brief Rows the list keeps room for however small the window is made.
    static constexpr int LEAST_ROWS = 3;

    /// @brief The heading and LEAST_ROWS rows: the window's own size decides the rest.
    QSize minimumSizeHint() const override;

    /// @brief Whether the cell at @p index shows less than its whole text.
    bool is_cut_short(const QModelIndex& index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void _fit_columns();
    int _row_height() const;

    std::vector<int> initial_widths_;
};

} // namespace kestrin
