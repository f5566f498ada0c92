#pragma once

// The list of the analysis view: a flat QTreeView (no hierarchy column,
// uniform rows) whose columns start at their initial widths (a version
// column at least as wide as its heading), can be widened by the user, and
// give any width the view has beyond them to the clip name, where long names
// need it. A click on a heading sorts by that column, a second click the
// other way, a third goes back to the stored order. It asks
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

    /// @brief The column widths for a view @p available pixels wide: the
    /// given widths, the first column (the clip name) taking all that is
    /// left; the given widths alone when nothing is left.
    static std::vector<int> column_widths(const std::vector<int>& widths, int available);

    /// @brief A click on the heading of @p column: sorted by it ascending,
    /// then descending, then back to the stored order.
    void sort_by_heading(int column);

    /// @brief Back to the stored order (the EDL's), no column sorted by.
    void show_stored_order();

    /// @brief The column sorted by, or -1.
    int sort_column() const noexcept { return sort_column_; }

    /// @brief Rows the list asks room for: its preferred height, never its least.
    static constexpr int PREFERRED_ROWS = 8;

    /// @brief The heading, PREFERRED_ROWS rows and the frame high.
    QSize sizeHint() const override;
    /// @brief Rows the list keeps room for however small the window is made.
    static constexpr int LEAST_ROWS = 3;

    /// @brief The heading and LEAST_ROWS rows high, the columns at their
    /// first widths wide: the window's own size decides the rest.
    QSize minimumSizeHint() const override;

    /// @brief Whether the cell at @p index shows less than its whole text.
    bool is_cut_short(const QModelIndex& index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void _fit_columns();
    int _row_height() const;
    /// @brief @p widths with a version column's at least its heading's.
    std::vector<int> _with_headings(std::vector<int> widths) const;

    void _sort(int column, Qt::SortOrder order);

    std::vector<int> initial_widths_; ///< the user's widths once given
    std::vector<int> least_widths_;   ///< the widths the list was made with
    bool fitting_ = false;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

} // namespace kestrin
