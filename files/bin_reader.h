#pragma once

#include "common/text_arena.h"
#include "records/bin_index.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace kestrin {

/// @brief Reads a bin table that comes in pieces, each but the last ending
/// with a line feed (as TextPieceReader hands a file over), to exactly the
/// index that parse_bin_text gives for the whole text. The clips' texts
/// share a few large blocks (TextArena) rather than a heap allocation each.
class BinTableParser {
public:
    BinTableParser();
    ~BinTableParser();
    BinTableParser(const BinTableParser&) = delete;
    BinTableParser& operator=(const BinTableParser&) = delete;

    /// @brief Reads the next piece of the text (never an empty one).
    void feed(QStringView piece);

    /// @brief The index, once every piece has been fed.
    /// @throws KestrinError "Empty bin file" when no text came at all, and
    /// "Could not find 'Name' column in bin file" when the header line has none.
    BinIndex finish();

    struct ColumnRoles;

private:
    std::unique_ptr<ColumnRoles> roles_; // known once the header line is read
    BinIndex index_;
    TextArena arena_;
    QString key_; // the key of the row at hand, lower-cased in place
    bool seen_text_ = false;
};

/// @brief Parses decoded bin-table text (LF line ends) into a new index.
/// Throws KestrinError "Empty bin file" or
/// "Could not find 'Name' column in bin file".
BinIndex parse_bin_text(QStringView text);

/// @brief Reads, decodes and parses the bin table at @p file_path.
BinIndex parse_bin_file(const QString& file_path);

} // namespace kestrin
