#pragma once

// The list model of the analysis view: the stored rows, of which it shows the
// ones that passed the search filter, in their stored order until the user
// sorts by a column. The rows are owned by the application; a filter run
// hands over the new indices and the view is reset once.

#include "analysis/analysis_rows.h"

#include <QAbstractTableModel>
#include <QColor>

#include <array>
#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief One column of the list: its key, heading and initial width in pixels.
struct AnalysisColumn {
    const char* key;
    const char* heading;
    int width;
};

/// @brief The three columns, left to right.
inline constexpr std::array<AnalysisColumn, 3> ANALYSIS_COLUMNS{{
    {"clip_name", "Clip Name", 320},
    {"current_version", "EDL Version", 50},
    {"new_version", "Bin Version", 50},
}};

/// @brief Row colours per tag. White text on the two coloured backgrounds,
/// where the list's default black would be unreadable.
struct TagColours {
    QColor background; ///< invalid: the list's default
    QColor text;       ///< invalid: the list's default
};

/// @brief The colours a row with @p tag is drawn in.
TagColours tag_colours(RowTag tag);

/// @brief The most characters of one cell that the list is given to lay out.
/// Laying out a name of millions of characters takes seconds at every
/// repaint; a few thousand fill any column on any screen.
inline constexpr qsizetype DISPLAY_TEXT_LIMIT = 2000;

/// @brief The most characters of a cell that its tooltip shows, in lines of
/// at most TOOLTIP_LINE_LENGTH characters, so that it stays on the screen.
inline constexpr qsizetype TOOLTIP_TEXT_LIMIT = 1000;
inline constexpr qsizetype TOOLTIP_LINE_LENGTH = 80;

/// @brief @p text as the list shows it: unchanged (shared, not copied) up to
/// DISPLAY_TEXT_LIMIT characters, else its start with "…" as the last of them.
QString display_text(const QString& text);

/// @brief @p text as its tooltip shows it: broken into lines of at most
/// TOOLTIP_LINE_LENGTH characters (after a space where one is near the end of
/// the line), and cut with "…" after TOOLTIP_TEXT_LIMIT characters.
QString tooltip_text(QStringView text);

/// @brief The stored rows that pass the filter, for the list. Texts longer than
/// DISPLAY_TEXT_LIMIT are cut for display (the rows keep them whole); the
/// tooltip role gives each cell's text as tooltip_text lays it out.
class AnalysisModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /// @param rows the stored rows; they must outlive the model, and every
    ///        change to them must be followed by show_rows().
    explicit AnalysisModel(const std::vector<AnalysisRow>& rows, QObject* parent = nullptr);

    /// @brief Shows the stored rows at @p indices (ascending), in one reset,
    /// in the order of the column sorted by, if any.
    void show_rows(std::vector<std::size_t> indices);

    /// @brief Sorts the rows shown by @p column: clip names as a person
    /// reads them (SH2 before SH10), versions by their number, rows without
    /// one first; rows that compare equal keep their stored order. A
    /// negative @p column goes back to the stored order. The order holds
    /// for every later show_rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// @brief The column sorted by, or -1 for the stored order.
    int sort_column() const noexcept { return sort_column_; }
    Qt::SortOrder sort_order() const noexcept { return sort_order_; }

    /// @brief The indices of the stored rows now shown, in display order.
    const std::vector<std::size_t>& shown_rows() const noexcept { return shown_; }

    /// @brief The stored row shown at display position @p row.
    const AnalysisRow& row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void _sort_shown();

    const std::vector<AnalysisRow>& rows_;
    std::vector<std::size_t> shown_;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

} // namespace kestrin
