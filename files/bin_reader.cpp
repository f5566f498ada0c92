#include "files/bin_reader.h"

#include "common/error.h"
#include "common/text_rules.h"
#include "files/text_file.h"
#include "versioning/clip_names.h"

#include <QDir>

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
    for (const QStringView cell : header_line.tokenize(TAB)) {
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

BinTableParser::BinTableParser(CellLayout layout) : layout_(layout) {}
BinTableParser::~BinTableParser() = default;

void BinTableParser::set_header(QStringView header_line)
{
    seen_text_ = true;
    roles_ = std::make_unique<ColumnRoles>(
        _column_roles(layout_ == CellLayout::trimmed_line ? trimmed_view(header_line) : header_line));
}

void BinTableParser::feed(QStringView piece)
{
    seen_text_ = true;
    qsizetype pos = 0;
    if (!roles_)
        set_header(_next_line(piece, pos));
    // Without a name column the rest is passed over, but still read: a file
    // that cannot be read or decoded further on fails as that, as it does
    // when read whole before its header is looked at.
    if (!roles_->name)
        return;
    const ColumnRoles& roles = *roles_;
    const bool trim_lines = layout_ == CellLayout::trimmed_line;
    while (pos < piece.size()) {
        const QStringView line = _next_line(piece, pos);
        const QStringView row = trimmed_view(line);
        if (row.isEmpty())
            continue;
        const RowCells cells = _row_cells(trim_lines ? row : line, roles);
        if (!cells.name)
            continue;
        BinClip clip{trimmed(*cells.name), cells.tape ? trimmed(*cells.tape) : QString()};
        QString key = unicode_lower(split_clip_name(clip.name).base_name);
        index_.append(key, std::move(clip));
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

namespace {

// ---- ALE (Avid Log Exchange) -----------------------------------------------
//
// "Heading", its KEY<TAB>VALUE lines (one line may hold several pairs),
// "Column", the line of column names, "Data", the rows; blank lines may
// stand between them. Only FIELD_DELIM is read from the heading. Each
// section comes once: a section word alone on a line among the rows fails.

/// Whether the first line that holds anything but whitespace is "Heading".
bool _is_ale(QStringView text)
{
    qsizetype pos = 0;
    while (pos <= text.size()) {
        const QStringView line = trimmed_view(_next_line(text, pos));
        if (!line.isEmpty())
            return line == u"Heading";
    }
    return false;
}

/// Walks the lines of an ALE, counting them from 1 for the messages.
class AleLines {
public:
    AleLines(QStringView text, const QString& file_path) : text_(text), file_path_(file_path) {}

    bool at_end() const noexcept { return pos_ > text_.size(); }

    /// The next line as it stands.
    QStringView next()
    {
        ++number_;
        return _next_line(text_, pos_);
    }

    qsizetype number() const noexcept { return number_; }
    qsizetype pos() const noexcept { return pos_; }

    /// A failure of the file as a whole.
    [[noreturn]] void fail(const QString& reason) const
    {
        throw KestrinError(_file_text() + QStringLiteral(" ") + reason);
    }

    /// A failure at the line last read.
    [[noreturn]] void fail_here(const QString& reason) const
    {
        throw KestrinError(QStringLiteral("%1, line %2: %3").arg(_file_text()).arg(number_).arg(reason));
    }

private:
    QString _file_text() const
    {
        if (file_path_.isEmpty())
            return QStringLiteral("The ALE bin file");
        return QStringLiteral("The ALE bin file \"%1\"").arg(QDir::toNativeSeparators(file_path_));
    }

    QStringView text_;
    const QString& file_path_;
    qsizetype pos_ = 0;
    qsizetype number_ = 0;
};

/// Checks the heading's key-value pairs on one line: a FIELD_DELIM other
/// than TABS would cut the rows wrongly.
void _check_heading_line(QStringView line, const AleLines& lines)
{
    const QList<QStringView> cells = line.split(TAB);
    for (qsizetype i = 0; i < cells.size(); i += 2) {
        if (trimmed_view(cells[i]) != u"FIELD_DELIM")
            continue;
        const QStringView value = i + 1 < cells.size() ? trimmed_view(cells[i + 1]) : QStringView();
        if (value.compare(u"TABS", Qt::CaseInsensitive) != 0) {
            lines.fail_here(QStringLiteral("FIELD_DELIM is \"%1\"; only TABS can be read").arg(value));
        }
    }
}

BinIndex _parse_ale(QStringView text, const QString& file_path)
{
    AleLines lines(text, file_path);
    while (trimmed_view(lines.next()) != u"Heading") {
    }

    for (;;) {
        if (lines.at_end())
            lines.fail(QStringLiteral("has no \"Column\" line"));
        const QStringView line = trimmed_view(lines.next());
        if (line == u"Column")
            break;
        if (line == u"Data")
            lines.fail_here(QStringLiteral("\"Data\" before any \"Column\" line"));
        _check_heading_line(line, lines);
    }

    // The column names: the first line after "Column" that holds anything,
    // untrimmed, so that its cells keep their columns as the rows' do.
    QStringView header;
    for (;;) {
        if (lines.at_end())
            lines.fail(QStringLiteral("has no column names after its \"Column\" line"));
        header = lines.next();
        const QStringView trimmed_header = trimmed_view(header);
        if (trimmed_header == u"Data")
            lines.fail_here(QStringLiteral("\"Data\" follows \"Column\" without a line of column names"));
        if (!trimmed_header.isEmpty())
            break;
    }
    const qsizetype header_line_number = lines.number();

    for (;;) {
        if (lines.at_end())
            lines.fail(QStringLiteral("has no \"Data\" line"));
        const QStringView line = trimmed_view(lines.next());
        if (line == u"Data")
            break;
        if (!line.isEmpty()) {
            lines.fail_here(QStringLiteral("only \"Data\" may follow the column names of line %1")
                                .arg(header_line_number));
        }
    }
    const qsizetype data_line_number = lines.number();
    const qsizetype rows_begin = lines.pos();

    // The rows run to the end: a section word standing alone on a line after
    // them begins a second block (two ALEs joined into one file, say), whose
    // lines would otherwise be read as rows of the first one's columns.
    while (!lines.at_end()) {
        const QStringView line = lines.next();
        if (line.contains(TAB))
            continue;
        const QStringView word = trimmed_view(line);
        if (word == u"Heading" || word == u"Column" || word == u"Data") {
            lines.fail_here(QStringLiteral("\"%1\" among the rows that follow \"Data\" on line %2; "
                                           "an ALE holds each section once")
                                .arg(word)
                                .arg(data_line_number));
        }
    }

    BinTableParser table(CellLayout::positional);
    table.set_header(header);
    if (rows_begin < text.size())
        table.feed(text.sliced(rows_begin));
    return table.finish();
}

} // namespace

BinIndex parse_bin_text(QStringView text, const QString& file_path)
{
    if (text.isEmpty())
        throw KestrinError(QStringLiteral("Empty bin file"));
    if (_is_ale(text))
        return _parse_ale(text, file_path);

    BinTableParser table;
    table.feed(text);
    return table.finish();
}

BinFileParser::BinFileParser(const QString& file_path) : file_path_(file_path) {}
BinFileParser::~BinFileParser() = default;

void BinFileParser::feed(QStringView piece)
{
    if (!table_ && !whole_) {
        // Whether the bin is an ALE shows in its first line that holds
        // anything. ALEs are read whole: their sections come before the
        // rows. So is text that begins with a whole piece of blank lines,
        // which may be either.
        if (_is_ale(piece) || trimmed_view(piece).isEmpty())
            whole_.emplace();
        else
            table_ = std::make_unique<BinTableParser>();
    }
    if (whole_)
        whole_->append(piece);
    else
        table_->feed(piece);
}

BinIndex BinFileParser::finish()
{
    if (whole_)
        return parse_bin_text(*whole_, file_path_);
    if (!table_)
        throw KestrinError(QStringLiteral("Empty bin file"));
    return table_->finish();
}

BinIndex parse_bin_file(const QString& file_path)
{
    TextPieceReader file(file_path);
    std::optional<BinFileParser> parser(std::in_place, file_path);
    for (QStringView piece = file.next_piece(); !piece.isNull(); piece = file.next_piece()) {
        if (file.started_over())
            parser.emplace(file_path); // the text again from its start, in another encoding
        parser->feed(piece);
    }
    return parser->finish();
}

} // namespace kestrin
