#pragma once

#include "records/bin_index.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace kestrin {

/// @brief How a line of a bin table is cut into cells.
enum class CellLayout {
    /// The line is trimmed first: empty cells at either end vanish, and the
    /// cells after leading empty ones move that many columns to the left.
    /// This is how tab-delimited bins have always been read.
    trimmed_line,
    /// Each TAB separates two cells where it stands, and each cell is
    /// trimmed. An ALE's first column (Color) is mostly empty: trimming the
    /// line would read the next cell, a date, as the clip name.
    positional,
};

/// @brief Reads a bin table that comes in pieces, each but the last ending
/// with a line feed (as TextPieceReader hands a file over), to exactly the
/// index that parse_bin_text gives for the whole text.
class BinTableParser {
public:
    explicit BinTableParser(CellLayout layout = CellLayout::trimmed_line);
    ~BinTableParser();
    BinTableParser(const BinTableParser&) = delete;
    BinTableParser& operator=(const BinTableParser&) = delete;

    /// @brief Takes @p header_line as the line of column names, for a table
    /// whose names stand apart from its rows (an ALE's). Without it, the
    /// first line fed is the header line.
    void set_header(QStringView header_line);

    /// @brief Reads the next piece of the text (never an empty one).
    void feed(QStringView piece);

    /// @brief The index, once every piece has been fed.
    /// @throws KestrinError "Empty bin file" when no text came at all, and
    /// "Could not find 'Name' column in bin file" when the header line has none.
    BinIndex finish();

    struct ColumnRoles;

private:
    CellLayout layout_;
    std::unique_ptr<ColumnRoles> roles_; // known once the header line is read
    BinIndex index_;
    bool seen_text_ = false;
};

/// @brief Parses decoded bin-table text (LF line ends) into a new index.
/// Text whose first line that holds anything is "Heading" is read as an ALE
/// (Avid Log Exchange): the line of column names after "Column", the rows
/// after "Data", each TAB separating two cells where it stands; any other
/// text as a tab-delimited table whose first line names the columns.
/// Throws KestrinError "Empty bin file",
/// "Could not find 'Name' column in bin file", or for an ALE without its
/// "Column" or "Data" line, with a FIELD_DELIM other than TABS, or with a
/// line among its rows that is a section word alone ("Heading", "Column",
/// "Data": a second block) a message that says so, naming @p file_path
/// (when given) and the line.
BinIndex parse_bin_text(QStringView text, const QString& file_path = QString());

/// @brief Reads a bin file that comes in pieces, each but the last ending
/// with a line feed (as TextPieceReader hands a file over), to what
/// parse_bin_text gives for the whole text: a tab-delimited table row by
/// row; an ALE, or text whose first piece is blank lines alone, kept whole
/// and read at the end.
class BinFileParser {
public:
    /// @brief @p file_path names the file in the ALE reader's messages.
    explicit BinFileParser(const QString& file_path = QString());
    ~BinFileParser();
    BinFileParser(const BinFileParser&) = delete;
    BinFileParser& operator=(const BinFileParser&) = delete;

    /// @brief Reads the next piece of the text (never an empty one).
    void feed(QStringView piece);

    /// @brief The index, once every piece has been fed.
    /// @throws KestrinError as parse_bin_text does.
    BinIndex finish();

private:
    QString file_path_;
    std::unique_ptr<BinTableParser> table_; // a tab-delimited table, read as it comes
    std::optional<QString> whole_;          // an ALE, read once it is all there
};

/// @brief Reads, decodes and parses the bin table at @p file_path.
BinIndex parse_bin_file(const QString& file_path);

} // namespace kestrin
