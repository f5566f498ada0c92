/*
 * Builds the change list of an export and writes it as CSV, or hands it to a printer for PDF.
 * make_change_list takes one row per EDL event from the document, the match tables and the export
 * decisions, and places the whole cut's passed-over lines between them in line order.
 * change_list_headings and change_list_cells give the same columns in the same order.
 * write_change_list_csv sends records through CsvOut to a ByteSink in chunks. The two export
 * functions wrap the list as a CompanionFile, whose producer builds the list only when it runs.
 */
#include "conform/change_list.h"

#include "conform/conform.h"
#include "common/text_rules.h"
#include "records/whole_cut_layout.h"
#include "versioning/clip_names.h"

#include <QDir>
#include <QStringList>

#include <exception>

namespace kestrin {

namespace {

/// The bin clip matching filed the event under, if any.
const BinClip* _bin_clip(const MatchTables& tables, std::size_t index)
{
    // matched_clips is searched before downgrade_clips, so an index found in both gives the
    // matched clip.
    if (const auto it = tables.matched_clips.find(index); it != tables.matched_clips.end())
        return &it->second;
    if (const auto it = tables.downgrade_clips.find(index); it != tables.downgrade_clips.end())
        return &it->second;
    return nullptr;
}

// bin_version stays empty when no bin clip is given; reel_written and clip_name_written stay empty
// unless the decision writes the event.
ChangeListRow _event_row(const EdlClip& event, const ExportDecision& decision, const BinClip* bin_clip)
{
    ChangeListRow row;
    row.event = event.event;
    row.rec_in = event.rec_in.toString();
    row.rec_out = event.rec_out.toString();
    row.reel = event.reel;
    row.clip_name = event.clip_name;
    row.edl_version = split_clip_name(event.clip_name).version_text();
    if (bin_clip != nullptr)
        row.bin_version = split_clip_name(bin_clip->name).version_text();
    row.outcome = decision.outcome;
    row.written = decision.include_clip;
    row.kept_reel = decision.kept_reel;
    if (row.written) {
        row.reel_written = decision.reel_to_use;
        row.clip_name_written = decision.clip_name_to_use;
    }
    return row;
}

// At least 7 code units and a colon or semicolon: "01:00:00:00" counts, while "1:2" (3 units) and
// "0100000" (no separator) do not.
bool _is_timecode(QStringView field)
{
    return field.size() >= 7 && (field.contains(u':') || field.contains(u';'));
}

/// A line the reading passed over, with what its fields give: the first is
/// its number and the second its reel; the record in and out are the last
/// two timecodes, when it has them.
ChangeListRow _passed_over_row(QStringView line)
{
    ChangeListRow row;
    row.passed_over = true;
    // Only the whole cut lists them, and it writes every line as it stands.
    row.written = true;
    row.line = line.toString();
    // Only spaces separate fields, and SkipEmptyParts keeps runs of spaces from making empty
    // fields; a TAB stays inside a field.
    const QStringList fields = row.line.split(u' ', Qt::SkipEmptyParts);
    if (!fields.isEmpty())
        row.event = fields[0];
    if (fields.size() > 1)
        row.reel = fields[1];
    QStringList timecodes;
    for (const QString& field : fields)
        if (_is_timecode(field))
            timecodes << field;
    // A line with source in/out and record in/out gives four timecodes, and the third and fourth
    // become rec_in and rec_out; with fewer than two, both stay empty.
    if (timecodes.size() >= 2) {
        row.rec_in = timecodes[timecodes.size() - 2];
        row.rec_out = timecodes.back();
    }
    return row;
}

/// The lines of @p text, cut at LF, as views.
std::vector<QStringView> _lines_of(QStringView text)
{
    std::vector<QStringView> lines;
    // The bound is <= so that "a\nb\n" gives "a", "b" and a last empty view, and empty text gives
    // one empty line; index k is then the line that the k-th LF ends.
    for (qsizetype begin = 0; begin <= text.size();) {
        qsizetype end = text.indexOf(u'\n', begin);
        if (end < 0)
            end = text.size();
        lines.push_back(text.sliced(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

} // namespace

ChangeList make_change_list(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                            const ExportDecisions& decisions)
{
    ChangeList list;
    list.title = document.title;
    list.whole_cut = document.whole_cut != nullptr;
    list.options = options;
    list.passed_over_line = passed_over_summary(document);
    list.totals.passed_over = document.passed_over.total();

    // Stays null when there is no whole cut or it passed over no lines, and add_passed_before then
    // adds nothing.
    const std::vector<std::size_t>* passed_lines = nullptr;
    std::vector<QStringView> lines;
    if (document.whole_cut && !document.whole_cut->passed_over_lines.empty()) {
        passed_lines = &document.whole_cut->passed_over_lines;
        lines = _lines_of(document.whole_cut->text);
    }
    list.rows.reserve(document.events.size() + (passed_lines != nullptr ? passed_lines->size() : 0));
    std::size_t next_passed = 0;
    // Adds a row for each passed-over line whose index is below @p line, advancing next_passed; it
    // stops at the first index not below, so passed_over_lines must be in ascending order for
    // every line to come out in place.
    const auto add_passed_before = [&](std::size_t line) {
        if (passed_lines == nullptr)
            return;
        for (; next_passed < passed_lines->size() && (*passed_lines)[next_passed] < line; ++next_passed) {
            const std::size_t at = (*passed_lines)[next_passed];
            // An index past the lines of the text gives a row with an empty line rather than
            // reading out of range.
            const QStringView text = at < lines.size() ? trimmed_view(lines[at]) : QStringView();
            list.rows.push_back(_passed_over_row(text));
        }
    };

    for (std::size_t i = 0; i < document.events.size(); ++i) {
        // places.at and decisions.events.at throw std::out_of_range when either has fewer entries
        // than document.events.
        if (document.whole_cut)
            add_passed_before(document.whole_cut->places.at(i).line);
        list.rows.push_back(_event_row(document.events[i], decisions.events.at(i), _bin_clip(tables, i)));
    }
    // Passed-over lines still left, with an index below WholeCutPlace::NO_LINE, are added after
    // the last event.
    add_passed_before(WholeCutPlace::NO_LINE);
    list.totals.events = decisions.counts;
    // Counts the passed-over rows actually added, which is zero outside a whole cut even when
    // totals.passed_over is not.
    list.totals.passed_over_listed = list.rows.size() - document.events.size();
    return list;
}

QString outcome_words(const ChangeListRow& row)
{
    if (row.passed_over)
        return QStringLiteral("passed over, kept as it stands");
    // Every enumerator returns; a value outside them falls through to an empty text.
    switch (row.outcome) {
    case EventOutcome::updated:
        return row.kept_reel ? QStringLiteral("updated, kept its own reel") : QStringLiteral("updated");
    case EventOutcome::downgraded:
        return row.kept_reel ? QStringLiteral("downgraded, kept its own reel") : QStringLiteral("downgraded");
    case EventOutcome::same_version: return QStringLiteral("unchanged");
    case EventOutcome::downgrade_skipped: return QStringLiteral("downgrade skipped");
    case EventOutcome::not_in_bin: return QStringLiteral("not in bin");
    case EventOutcome::name_unwritable: return QStringLiteral("kept its own clip name");
    case EventOutcome::no_room_for_update: return QStringLiteral("no room for the update");
    }
    return {};
}

std::vector<ChangeListTotal> total_lines(const ChangeList& list)
{
    const OutcomeCounts& t = list.totals.events;
    return {
        {list.whole_cut ? QStringLiteral("Event lines") : QStringLiteral("Events"), t.events},
        {QStringLiteral("Written"), t.written},
        {QStringLiteral("Updated"), t.updated},
        {QStringLiteral("Downgraded"), t.downgraded},
        {QStringLiteral("Of those, kept their own reel"), t.reels_kept},
        {QStringLiteral("Unchanged"), t.unchanged},
        {QStringLiteral("Downgrades skipped"), t.downgrades_skipped},
        {QStringLiteral("Not in bin"), t.not_in_bin},
        {QStringLiteral("Kept their own clip name"), t.names_kept},
        {QStringLiteral("No room for the update"), t.no_room_for_update},
        {QStringLiteral("Event lines passed over"), list.totals.passed_over},
    };
}

QString options_words(const ChangeList& list)
{
    QStringList words;
    words << (list.whole_cut ? QStringLiteral("whole cut (every line kept, versions updated in place)")
                             : QStringLiteral("updated events as a new list"));
    // The option on events without an update is named only for a new list, since the whole cut
    // keeps every line anyway.
    if (!list.whole_cut)
        words << (list.options.keep_unmatched_clips ? QStringLiteral("events without an update written")
                                                    : QStringLiteral("events without an update left out"));
    words << (list.options.allow_downgrades ? QStringLiteral("downgrades allowed")
                                            : QStringLiteral("downgrades off"));
    return words.join(QStringLiteral("; "));
}

// Built once on first call; its order must match the cells of change_list_cells.
const std::vector<QString>& change_list_headings()
{
    static const std::vector<QString> HEADINGS = {
        QStringLiteral("Event"),         QStringLiteral("Record In"),   QStringLiteral("Record Out"),
        QStringLiteral("Reel"),          QStringLiteral("Written Reel"), QStringLiteral("Clip Name"),
        QStringLiteral("Written Clip Name"), QStringLiteral("EDL Version"), QStringLiteral("Bin Version"),
        QStringLiteral("Outcome"),       QStringLiteral("Written"),
    };
    return HEADINGS;
}

std::vector<QString> change_list_cells(const ChangeListRow& row)
{
    // A passed-over line's clip name column holds the line itself: the
    // fields taken from it are a guess at a form the reading did not know.
    const bool passed = row.passed_over;
    // Eleven cells, in the order of change_list_headings.
    return {row.event,
            row.rec_in,
            row.rec_out,
            row.reel,
            row.reel_written,
            passed ? row.line : row.clip_name,
            row.clip_name_written,
            row.edl_version,
            row.bin_version,
            outcome_words(row),
            row.written ? QStringLiteral("yes") : QStringLiteral("no")};
}

// The suffix is compared without case, so "LIST.CSV" is csv; any other ending gives no format.
std::optional<ChangeListFormat> change_list_format_of(QStringView path)
{
    if (path.endsWith(u".csv", Qt::CaseInsensitive))
        return ChangeListFormat::csv;
    if (path.endsWith(u".pdf", Qt::CaseInsensitive))
        return ChangeListFormat::pdf;
    return std::nullopt;
}

namespace {

/// Whether a spreadsheet opening @p text from a CSV field may take it for a
/// formula: "=", "+", "-" and "@" begin one, and some spreadsheets pass over
/// a TAB or CR at the start and find the formula behind it.
bool _reads_as_formula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return true;
    default: return false;
    }
}

} // namespace

// Text that may read as a formula gets a leading apostrophe, and a field holding a comma, quote,
// CR or LF is quoted with its quotes doubled: "=A1" gives '=A1, "a,b" gives "a,b" in quotes, and
// "=a,b" gives "'=a,b" with the apostrophe inside the quotes. Number fields are never guarded.
QString csv_field(const QString& text, CsvValue value)
{
    const bool guarded = value == CsvValue::text && _reads_as_formula(text);
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted)
        return guarded ? u'\'' + text : text;
    QString field;
    // Room for the two quotes and the apostrophe; each doubled quote grows it further.
    field.reserve(text.size() + 3);
    field += u'"';
    if (guarded)
        field += u'\'';
    for (const QChar c : text) {
        if (c == u'"')
            field += u'"';
        field += c;
    }
    field += u'"';
    return field;
}

namespace {

/// Gathers the text into pieces of about CHUNK code units for the sink.
class CsvOut {
public:
    explicit CsvOut(ByteSink& sink) : sink_(sink) {}

    /// One record of text fields, but for the field at @p number_field, a
    /// number.
    void record(const std::vector<QString>& fields, std::size_t number_field = NO_NUMBER)
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i != 0)
                text_ += u',';
            text_ += csv_field(fields[i], i == number_field ? CsvValue::number : CsvValue::text);
        }
        text_ += QStringLiteral("\r\n");
        if (text_.size() >= CHUNK)
            flush();
    }

    void flush()
    {
        if (text_.isEmpty())
            return;
        // Each chunk ends at a record boundary, so a surrogate pair is never split between two
        // UTF-8 conversions.
        sink_.write(text_.toUtf8());
        text_.clear();
    }

    // No field index equals size_t(-1), so by default every field is text.
    static constexpr std::size_t NO_NUMBER = std::size_t(-1);

private:
    static constexpr qsizetype CHUNK = 64 * 1024;
    ByteSink& sink_;
    QString text_;
};

class ByteArraySink : public ByteSink {
public:
    void write(QByteArrayView bytes) override { bytes_.append(bytes); }
    QByteArray bytes_;
};

} // namespace

void write_change_list_csv(ByteSink& sink, const ChangeList& list)
{
    CsvOut out(sink);
    const std::size_t columns = change_list_headings().size();
    out.record(change_list_headings());
    for (const ChangeListRow& row : list.rows)
        out.record(change_list_cells(row));
    // The totals below the rows, with as many fields as every row.
    std::vector<QString> fields(columns);
    out.record(fields);
    for (const ChangeListTotal& total : total_lines(list)) {
        fields[0] = total.label;
        fields[1] = QString::number(total.count);
        // The count is marked as a number so it never gets the formula guard.
        out.record(fields, 1);
    }
    // Writes the tail that stayed below CHUNK; without it the end of the file would be lost.
    out.flush();
}

QByteArray render_change_list_csv(const ChangeList& list)
{
    ByteArraySink sink;
    write_change_list_csv(sink, list);
    // The producer takes inputs by reference while path, format and print are copied, so the
    // CompanionFile must not outlive @p inputs; the list is built only when the producer runs.
    return std::move(sink.bytes_);
}

namespace {

/// The change list of @p inputs as the file of @p format, made once the
/// checks have passed (and matching has run).
CompanionFile _change_list_file(const ExportInputs& inputs, const QString& path, ChangeListFormat format,
                                const ChangeListPrinter& print)
{
    return CompanionFile{
        path, QStringLiteral("the change list"), QString::fromUtf16(conform_text::CHANGE_LIST_FAILED),
        [&inputs, path, format, print](ByteSink& sink) {
            const ChangeList list = make_change_list(inputs.document, inputs.tables, inputs.options, inputs.decisions);
            if (format == ChangeListFormat::csv) {
                write_change_list_csv(sink, list);
                return;
            }
            QByteArray bytes;
            // A ConformError passes through as it is; any other failure becomes a writing-stage
            // ConformError with the CHANGE_LIST_FAILED prefix, given message_of the failure with
            // the out-of-memory text naming the path.
            try {
                bytes = print(list); // a PDF of ten thousand rows is a few megabytes
            } catch (const ConformError&) {
                throw;
            } catch (const std::exception& failure) {
                // The writing says its own; memory that runs out while the
                // pages are laid out is the printing's.
                throw ConformError(QString::fromUtf16(conform_text::CHANGE_LIST_FAILED)
                                       + message_of(failure, QString::fromUtf16(conform_text::PRINTING_OUT_OF_MEMORY)
                                                                 .arg(QDir::toNativeSeparators(path))),
                                   ConformError::Stage::writing);
            }
            // The PDF is written in one piece only after printing succeeded, so a failed print
            // writes nothing to the sink.
            sink.write(bytes);
        }};
}

} // namespace

bool export_change_list(const ExportInputs& inputs, ExportQuestions& questions, const QString& path,
                        ChangeListFormat format, const ChangeListPrinter& print)
{
    // The checks run before the companion file is made or written.
    check_change_list(inputs, questions);
    const CompanionFile file = _change_list_file(inputs, path, format, print);
    return write_export_file(inputs, questions, file.path, file.produce, file.failure_prefix);
}

ExportOutcome export_conform_with_change_list(const ExportInputs& inputs, ExportQuestions& questions,
                                              const QString& path, ChangeListFormat format,
                                              const ChangeListPrinter& print)
{
    // The change list goes along as a companion file of the conform export, produced within that
    // export.
    return export_conform(inputs, questions, _change_list_file(inputs, path, format, print));
}

} // namespace kestrin
