#include "files/bin_reader.h"

#include "common/error.h"
#include "common/text_rules.h"
#include "files/text_file.h"
#include "versioning/clip_names.h"

#include <algorithm>
#include <optional>

namespace kestrin {

/// Where the two columns we read stand in the header.
struct BinTableParser::ColumnRoles {
    std::optional<qsizetype> name;
    std::optional<qsizetype> tape;
};

namespace {

using ColumnRoles = BinTableParser::ColumnRoles;

constexpr QChar TAB = u'\t';
constexpr QChar LF = u'\n';

/// The next line of @p text from @p pos on, without its LF; @p pos moves past it.
QStringView _next_line(QStringView text, qsizetype& pos)
{
    const qsizetype end = text.indexOf(LF, pos);
    const qsizetype stop = end < 0 ? text.size() : end;
    const QStringView line = text.sliced(pos, stop - pos);
    pos = end < 0 ? text.size() + 1 : end + 1;
    return line;
}

/// An exact "name" header wins over any earlier one; otherwise the first
/// header merely containing "name" (Clip Name, but Tape Name too) counts.
/// The tape column goes to the last exact "tape", else the first "tapeid".
ColumnRoles _column_roles(QStringView header_line)
{
    ColumnRoles roles;
    qsizetype number = 0;
    for (const QStringView cell : trimmed_view(header_line).tokenize(TAB)) {
        const QString lowered = unicode_lower(cell);
        const QStringView h = trimmed_view(lowered);
        if (h == u"name")
            roles.name = number;
        else if (!roles.name && h.contains(u"name"))
            roles.name = number;
        else if (h == u"tape")
            roles.tape = number;
        else if (h == u"tapeid" && !roles.tape)
            roles.tape = number;
        ++number;
    }
    return roles;
}

/// The cells of one trimmed row at the two column numbers, or nothing where
/// the row ends before them. Stops cutting after the last column it needs,
/// so a very wide row costs no more than its first cells.
struct RowCells {
    std::optional<QStringView> name;
    std::optional<QStringView> tape;
};

/// The first TAB in @p row from @p from on, or -1. Cells are short: a plain
/// loop beats the general search, which costs more to set up than to run.
qsizetype _next_tab(QStringView row, qsizetype from) noexcept
{
    const char16_t* const data = row.utf16();
    for (qsizetype i = from; i < row.size(); ++i) {
        if (data[i] == u'\t')
            return i;
    }
    return -1;
}

RowCells _row_cells(QStringView row, const ColumnRoles& roles)
{
    RowCells cells;
    const qsizetype last = std::max(*roles.name, roles.tape.value_or(-1));
    qsizetype number = 0;
    qsizetype start = 0;
    while (number <= last) {
        const qsizetype tab = _next_tab(row, start);
        const qsizetype stop = tab < 0 ? row.size() : tab;
        const QStringView cell = row.sliced(start, stop - start);
        if (number == *roles.name)
            cells.name = cell;
        if (roles.tape && number == *roles.tape)
            cells.tape = cell;
        if (tab < 0)
            break;
        start = tab + 1;
        ++number;
    }
    return cells;
}

} // namespace

void BinTableParser::feed(QStringView piece)
{
    seen_text_ = true;
    qsizetype pos = 0;
    if (!roles_)
        roles_ = std::make_unique<ColumnRoles>(_column_roles(_next_line(piece, pos)));
    // Without a name column the rest is passed over, but still read: a file
    // that cannot be read or decoded further on fails as that, as it does
    // when read whole before its header is looked at.
    if (!roles_->name)
        return;
    const ColumnRoles& roles = *roles_;
    while (pos < piece.size()) {
        const QStringView row = trimmed_view(_next_line(piece, pos));
        if (row.isEmpty())
            continue;
        const RowCells cells = _row_cells(row, roles);
        if (!cells.name)
            continue;
        BinClip clip{arena_.make(trimmed_view(*cells.name)), cells.tape ? arena_.make(trimmed_view(*cells.tape)) : QString()};
        unicode_lower_into(split_clip_name(clip.name).base_name, key_);
        index_.append(key_, std::move(clip), [this](const QString& key) { return arena_.make(key); });
    }
}

BinIndex BinTableParser::finish()
{
    if (!seen_text_)
        throw KestrinError(QStringLiteral("Empty bin file"));
    if (!roles_->name)
        throw KestrinError(QStringLiteral("Could not find 'Name' column in bin file"));
    return std::move(index_);
}

BinTableParser::BinTableParser() = default;
BinTableParser::~BinTableParser() = default;

BinIndex parse_bin_text(QStringView text)
{
    BinTableParser parser;
    if (!text.isEmpty())
        parser.feed(text);
    return parser.finish();
}

BinIndex parse_bin_file(const QString& file_path)
{
    TextPieceReader file(file_path);
    BinTableParser parser;
    for (QStringView piece = file.next_piece(); !piece.isNull(); piece = file.next_piece())
        parser.feed(piece);
    return parser.finish();
}

} // namespace kestrin
