// The change list's rows on small cuts, and its CSV read back by a reader
// of the CSV format written here (RFC 4180), so that what a spreadsheet
// opens is what the list holds, names with commas, quotes and line breaks
// included. (The rows against generated conforms: test_export_agreement.)

#include "common/atomic_file.h"
#include "tests/support/decisions.h"
#include "conform/change_list.h"
#include "conform/conform.h"
#include "files/bin_reader.h"
#include "files/edl_reader.h"
#include "files/edl_whole_cut_reader.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace kestrin;
using kestrin::test::change_list_of;
using namespace Qt::StringLiterals;

namespace {

using Record = std::vector<QString>;

/// Reads CSV as RFC 4180 has it: records end in CRLF; a field is either
/// without quotes (and then holds no comma, quote, CR or LF) or between
/// quotes, with a quote inside written twice. Fails the test on anything
/// else: a bare LF or CR outside quotes, a quote inside an unquoted field,
/// text after a closing quote, a last record without its CRLF.
std::vector<Record> read_csv(const QByteArray& bytes)
{
    // Decodes the bytes as UTF-8. Each pass of the loop below reads one field and then its
    // terminator: a comma continues the record, and CRLF ends it.
    const QString text = QString::fromUtf8(bytes);
    std::vector<Record> records;
    Record record;
    QString field;
    qsizetype i = 0;
    // Reports where the input broke the format and returns no records, so the callers' checks on
    // the record count or on a non-empty result stop the test.
    const auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " at " << i;
        return std::vector<Record>{};
    };
    while (i < text.size()) {
        // A quoted field runs to the first quote that is not doubled. For example, "a""b" gives
        // a"b. Commas, CR and LF inside the quotes are kept as text.
        if (text[i] == u'"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return fail("a quoted field never closed");
                if (text[i] == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    // After the closing quote, the next character must be a comma or CR. Anything
                    // else fails at the CRLF check below.
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            // An unquoted field ends at a comma or CR, and may be empty, so ",," gives empty
            // fields.
            while (i < text.size() && text[i] != u',' && text[i] != u'\r') {
                if (text[i] == u'"' || text[i] == u'\n')
                    return fail("a quote or a line feed in an unquoted field");
                field += text[i++];
            }
        }
        // Reaching the end right after a field means the last record had no CRLF. Empty input
        // skips the loop and returns no records.
        if (i >= text.size())
            return fail("the last record has no CRLF");
        if (text[i] == u',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        if (text[i] != u'\r' || i + 1 >= text.size() || text[i + 1] != u'\n')
            return fail("a record that does not end in CRLF");
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
        i += 2;
    }
    return records;
}

// A row with fixed event, record times and reel. When written, it carries reel T1 and the name
// with "_v2" added, so each name also shows up in the written-name column.
ChangeListRow row_named(const QString& name, EventOutcome outcome, bool written)
{
    ChangeListRow row;
    row.event = u"001"_s;
    row.rec_in = u"01:00:00:00"_s;
    row.rec_out = u"01:00:01:00"_s;
    row.reel = u"R1"_s;
    row.clip_name = name;
    row.outcome = outcome;
    row.written = written;
    if (written) {
        row.reel_written = u"T1"_s;
        row.clip_name_written = name + u"_v2"_s;
    }
    return row;
}

} // namespace

TEST(ChangeListCsv, ReadsBackAsTheCellsOfEveryRowAndTheTotals)
{
    const struct {
        const char* what;
        QString name;
    } names[] = {
        {"plain", u"SH010_COMP_v012"_s},
        {"a comma", u"SH010, take 2"_s},
        {"quotes", u"the \"good\" take"_s},
        {"a quote alone", u"\""_s},
        {"a line feed", u"two\nlines"_s},
        {"CR LF", u"two\r\nlines"_s},
        {"a lone CR", u"a\rb"_s},
        {"everything", u"\",\r\n\"\","_s},
        {"not ASCII", u"café_ß_\u6f22\U0001F600"_s},
        {"spaces at the ends", u"  padded  "_s},
        {"empty", QString()},
    };
    // Eleven written rows, one per awkward name, followed by one row that was not written. The
    // totals describe those rows.
    ChangeList list;
    list.title = u"A, \"title\""_s;
    for (const auto& n : names)
        list.rows.push_back(row_named(n.name, EventOutcome::updated, true));
    list.rows.push_back(row_named(u"skipped"_s, EventOutcome::not_in_bin, false));
    list.totals.events.events = list.rows.size();
    list.totals.events.updated = list.rows.size() - 1;
    list.totals.events.written = list.rows.size() - 1;
    list.totals.events.not_in_bin = 1;

    // Every record must have the heading count of fields. That includes the empty separator record
    // and the total lines, which fill the columns they do not use.
    const QByteArray bytes = render_change_list_csv(list);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const std::vector<Record> records = read_csv(bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), Record(change_list_headings().begin(), change_list_headings().end()));
    const std::size_t columns = change_list_headings().size();
    for (const Record& record : records)
        EXPECT_EQ(record.size(), columns) << "every record has every field";

    // One heading record, one per row, one empty record, then one per total line. With twelve rows
    // that is 1 + 12 + 1 + the total lines.
    ASSERT_EQ(records.size(), 1 + list.rows.size() + 1 + total_lines(list).size());
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        SCOPED_TRACE(r < std::size(names) ? names[r].what : "skipped");
        EXPECT_EQ(records[1 + r], change_list_cells(list.rows[r]));
    }
    EXPECT_EQ(records[1 + list.rows.size()], Record(columns)) << "an empty record between rows and totals";
    const std::vector<ChangeListTotal> totals = total_lines(list);
    for (std::size_t t = 0; t < totals.size(); ++t) {
        const Record& record = records[2 + list.rows.size() + t];
        EXPECT_EQ(record[0], totals[t].label);
        EXPECT_EQ(record[1], QString::number(totals[t].count));
    }
    // Columns 9 and 10 hold the outcome in words and the written flag. records[rows.size()] is the
    // last row, the skipped one, since row r is record 1 + r.
    EXPECT_EQ(records[1][9], u"updated"_s);
    EXPECT_EQ(records[1][10], u"yes"_s);
    EXPECT_EQ(records[list.rows.size()][9], u"not in bin"_s);
    EXPECT_EQ(records[list.rows.size()][10], u"no"_s);
}

TEST(ChangeListCsv, QuotesOnlyTheFieldsThatNeedIt)
{
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {u"plain"_s, u"plain"_s},
        {u" padded "_s, u" padded "_s},
        {u"a,b"_s, u"\"a,b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"a\nb"_s, u"\"a\nb\""_s},
        {u"a\rb"_s, u"\"a\rb\""_s},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Only a comma, quote, CR or LF brings quotes, and a quote inside is doubled. Spaces at
        // the ends and the empty string are written as they are.
        EXPECT_EQ(csv_field(c.text), c.written);
    }
}

TEST(ChangeListCsv, TextThatASpreadsheetWouldRunIsGuarded)
{
    const struct {
        QString text;
        CsvValue value;
        QString written;
    } cases[] = {
        {u"=HYPERLINK(\"http://x.example/?\"&A1,\"open\")"_s, CsvValue::text,
         u"\"'=HYPERLINK(\"\"http://x.example/?\"\"&A1,\"\"open\"\")\""_s},
        {u"=1+1"_s, CsvValue::text, u"'=1+1"_s},
        {u"+SH010_v002"_s, CsvValue::text, u"'+SH010_v002"_s},
        {u"-2+3+cmd|' /C calc'!A0"_s, CsvValue::text, u"'-2+3+cmd|' /C calc'!A0"_s},
        {u"@SUM(A1:A9)"_s, CsvValue::text, u"'@SUM(A1:A9)"_s},
        {u"\t=1+1"_s, CsvValue::text, u"'\t=1+1"_s},
        {u"\r=1+1"_s, CsvValue::text, u"\"'\r=1+1\""_s},
        {u"-5"_s, CsvValue::text, u"'-5"_s}, // a name that looks like a number is still a name
        // Only the first character counts; a leading space or apostrophe
        // already makes a spreadsheet read text.
        {u"SH010=v2"_s, CsvValue::text, u"SH010=v2"_s},
        {u" =1+1"_s, CsvValue::text, u" =1+1"_s},
        {u"'=1+1"_s, CsvValue::text, u"'=1+1"_s},
        {u"\n=1+1"_s, CsvValue::text, u"\"\n=1+1\""_s},
        {QString(), CsvValue::text, QString()},
        // Numbers Kestrin writes stay numbers.
        {u"-12"_s, CsvValue::number, u"-12"_s},
        {u"+3"_s, CsvValue::number, u"+3"_s},
        {u"42"_s, CsvValue::number, u"42"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Text starting with =, +, -, @, TAB or CR gets a leading apostrophe, and the result is
        // then quoted if it needs quotes. That is why "\r=1+1" is both prefixed and quoted, and
        // "\n=1+1" is quoted only. Values passed as CsvValue::number are never prefixed.
        EXPECT_EQ(csv_field(c.text, c.value), c.written);
    }
}

TEST(ChangeListCsv, NamesReelsAndPassedOverLinesFromOutsideReadBackGuarded)
{
    ChangeList list;
    // Every cell that comes from the bin or the EDL starts with a guarded character: name, reel,
    // written reel and written name.
    ChangeListRow row = row_named(u"=HYPERLINK(\"http://x.example\",\"SH010\")"_s, EventOutcome::updated, true);
    row.reel = u"@R1"_s;
    row.reel_written = u"+T1"_s;
    row.clip_name_written = u"-SH010_v002"_s;
    list.rows.push_back(row);
    // A passed-over line: its first field stands in the event column.
    ChangeListRow passed;
    passed.passed_over = true;
    passed.written = true;
    passed.event = u"-1+1"_s;
    passed.line = u"\t=cmd|' /C calc'!A0"_s;
    list.rows.push_back(passed);
    list.totals.events.events = 1;
    list.totals.events.updated = 1;
    list.totals.events.written = 1;
    list.totals.passed_over = 1;
    list.totals.passed_over_listed = 1;

    const std::vector<Record> records = read_csv(render_change_list_csv(list));
    ASSERT_EQ(records.size(), 1 + list.rows.size() + 1 + total_lines(list).size());
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        SCOPED_TRACE(r);
        const std::vector<QString> cells = change_list_cells(list.rows[r]);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // The expected cell is change_list_cells' text, with an apostrophe in front exactly
            // when it starts with one of the characters csv_field guards.
            const bool runs = !cells[c].isEmpty() && QStringView(u"=+-@\t\r").contains(cells[c].front());
            EXPECT_EQ(records[1 + r][c], runs ? u'\'' + cells[c] : cells[c]) << "column " << c;
        }
    }
    // Column 5 holds the clip name for an event row and the line itself for a passed-over row. The
    // passed-over row's first field sits in column 0.
    EXPECT_EQ(records[1][5], u"'=HYPERLINK(\"http://x.example\",\"SH010\")"_s);
    EXPECT_EQ(records[2][0], u"'-1+1"_s);
    EXPECT_EQ(records[2][5], u"'\t=cmd|' /C calc'!A0"_s);
    // The counts are numbers as written.
    for (std::size_t t = 0; t < total_lines(list).size(); ++t)
        EXPECT_EQ(records[2 + list.rows.size() + t][1], QString::number(total_lines(list)[t].count));
}

TEST(ChangeList, TheFormatIsToldByTheExtension)
{
    const struct {
        const char* path;
        std::optional<ChangeListFormat> format;
    } cases[] = {
        {"list.csv", ChangeListFormat::csv}, {"LIST.CSV", ChangeListFormat::csv},
        {"a.b/list.pdf", ChangeListFormat::pdf}, {"list.Pdf", ChangeListFormat::pdf},
        {"list.txt", std::nullopt},          {"list", std::nullopt},
        {"csv", std::nullopt},               {"list.csv.bak", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only the last suffix counts, compared without regard to case. A bare "csv", or ".bak"
        // after ".csv", gives no format.
        EXPECT_EQ(change_list_format_of(QString::fromUtf8(c.path)), c.format);
    }
}

namespace {

// Event 002 is on an AX reel (passed over by the default reading, read
// whole); after it stands a line that neither reading takes.
const QString CUT = u"TITLE: SMALL\nFCM: NON-DROP FRAME\n"
                    u"001  R1       V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                    u"* FROM CLIP NAME: SH010_v001\n"
                    u"002  AX       V     C        00:00:10:00 00:00:15:00 01:00:05:00 01:00:10:00\n"
                    u"* FROM CLIP NAME: SH020_v003\n"
                    u"009  R9 V C 00:00:10:00 00:00:15:00 01:00:03 01:00:05:00\n"
                    u"003  R3       V     C        00:00:10:00 00:00:15:00 01:00:10:00 01:00:15:00\n"
                    u"* FROM CLIP NAME: SH030_v002\n"_s;
const QString BIN = u"Name\tTape\nSH010_v002\tT10\nSH020_v001\tT20\nSH030_v002\tT30\n"_s;

ChangeList list_of(const EdlDocument& document, const ExportOptions& options)
{
    // If matching gives nothing, empty tables are used, so the list can still be built.
    const MatchTables tables = perform_matching(document.events, parse_bin_text(BIN)).value_or(MatchTables{});
    return change_list_of(document, tables, options);
}

} // namespace

TEST(ChangeList, TheDefaultReadingCountsWhatItPassedOver)
{
    // Event 001 has SH010_v001 in the EDL and SH010_v002 in the bin, so it is updated to reel T10.
    // Event 003 already has SH030_v002, so it stays the same.
    const ChangeList list = list_of(parse_edl_text(CUT), ExportOptions{});
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].event, u"001"_s);
    EXPECT_EQ(list.rows[0].outcome, EventOutcome::updated);
    EXPECT_EQ(list.rows[0].reel_written, u"T10"_s);
    EXPECT_EQ(list.rows[0].clip_name_written, u"SH010_v002"_s);
    EXPECT_EQ(list.rows[0].edl_version, u"V001"_s);
    EXPECT_EQ(list.rows[0].bin_version, u"V002"_s);
    EXPECT_EQ(list.rows[1].event, u"003"_s);
    EXPECT_EQ(list.rows[1].outcome, EventOutcome::same_version);
    EXPECT_FALSE(list.rows[1].written) << "events without an update are left out";
    EXPECT_TRUE(list.rows[1].reel_written.isEmpty());
    // The default reading passes over event 002 on the AX reel and the 009 line. It counts them
    // but lists none of them, and fills passed_over_line.
    EXPECT_EQ(list.totals.passed_over, 2u) << "the AX line and the other form";
    EXPECT_EQ(list.totals.passed_over_listed, 0u);
    EXPECT_FALSE(list.passed_over_line.isEmpty());
}

TEST(ChangeList, TheWholeCutListsEveryLineWhereItStands)
{
    // The whole-cut reading keeps all four lines in EDL order. Here 002 is read and downgraded
    // from v003 to the bin's v001 while keeping its AX reel, and 009 stays a passed-over line.
    const ChangeList list = list_of(parse_whole_cut_edl_text(CUT), ExportOptions{false, true});
    ASSERT_EQ(list.rows.size(), 4u);
    const struct {
        const char* event;
        std::optional<EventOutcome> outcome; ///< none: a line passed over
        const char* reel_written;
    } expected[] = {
        {"001", EventOutcome::updated, "T10"},
        {"002", EventOutcome::downgraded, "AX"}, // an AX reel stays
        {"009", std::nullopt, ""},
        {"003", EventOutcome::same_version, "R3"},
    };
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        SCOPED_TRACE(expected[r].event);
        EXPECT_EQ(list.rows[r].event, QString::fromUtf8(expected[r].event));
        EXPECT_EQ(list.rows[r].passed_over, !expected[r].outcome.has_value());
        if (expected[r].outcome)
            EXPECT_EQ(list.rows[r].outcome, *expected[r].outcome);
        EXPECT_EQ(list.rows[r].reel_written, QString::fromUtf8(expected[r].reel_written));
        EXPECT_TRUE(list.rows[r].written) << "the whole cut writes every line";
    }
    // The passed-over row keeps the line's text, and its reel and record times are taken from it
    // as written, short timecode included.
    EXPECT_EQ(list.rows[2].line, u"009  R9 V C 00:00:10:00 00:00:15:00 01:00:03 01:00:05:00"_s);
    EXPECT_EQ(list.rows[2].reel, u"R9"_s);
    EXPECT_EQ(list.rows[2].rec_in, u"01:00:03"_s) << "the last two timecodes it has, as written";
    EXPECT_EQ(list.rows[2].rec_out, u"01:00:05:00"_s);
    EXPECT_EQ(outcome_words(list.rows[2]), u"passed over, kept as it stands"_s);
    // Three event lines are counted: 001, 002 and 003. The 009 line is counted and listed as
    // passed over.
    EXPECT_EQ(list.totals.events.events, 3u);
    EXPECT_EQ(list.totals.passed_over, 1u);
    EXPECT_EQ(list.totals.passed_over_listed, 1u);
    EXPECT_EQ(total_lines(list).front().label, u"Event lines"_s);
}

TEST(ChangeList, TheOutcomeInWords)
{
    const struct {
        EventOutcome outcome;
        bool kept_reel;
        const char* words;
        bool passed_over = false;
    } cases[] = {
        {EventOutcome::updated, false, "updated"},
        {EventOutcome::updated, true, "updated, kept its own reel"},
        {EventOutcome::downgraded, false, "downgraded"},
        {EventOutcome::downgraded, true, "downgraded, kept its own reel"},
        {EventOutcome::same_version, false, "unchanged"},
        {EventOutcome::downgrade_skipped, false, "downgrade skipped"},
        {EventOutcome::not_in_bin, false, "not in bin"},
        {EventOutcome::name_unwritable, false, "kept its own clip name"},
        {EventOutcome::no_room_for_update, false, "no room for the update"},
        {EventOutcome::not_in_bin, false, "passed over, kept as it stands", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        ChangeListRow row;
        row.outcome = c.outcome;
        row.kept_reel = c.kept_reel;
        row.passed_over = c.passed_over;
        // passed_over takes the place of the outcome in words, whatever the outcome field holds.
        EXPECT_EQ(outcome_words(row), QString::fromUtf8(c.words));
    }
}

namespace {

/// The small cut and its bin in a folder of their own, as a conform request.
class ChangeListExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is declared before the two paths, so it exists by the time they are built
        // from it. A failed ASSERT here stops the test before its body runs.
        ASSERT_TRUE(folder.isValid());
        for (const auto& [path, text] : {std::pair{edl, CUT}, std::pair{bin, BIN}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        // The request points at the two written inputs, in UTF-8.
        request.edl_file = edl;
        request.bin_file = bin;
    }

    QTemporaryDir folder;
    const QString edl = folder.filePath(u"cut.edl"_s);
    const QString bin = folder.filePath(u"bin.txt"_s);
    ConformRequest request;
};

} // namespace

TEST_F(ChangeListExport, WritesWithTheRulesOfTheEdlExport)
{
    const PreparedConform prepared = prepare_conform(request);
    const ExportInputs inputs = request_inputs(request, prepared);
    const ChangeList list = change_list_of(prepared.document, prepared.tables, request.options);
    // Each call builds fresh answers from the current request, so setting replace_existing later
    // affects the calls that follow.
    const auto write_csv = [&](const QString& path) {
        RequestAnswers answers(request);
        return write_export_file(inputs, answers, path,
                                 [&](ByteSink& sink) { write_change_list_csv(sink, list); },
                                 QString::fromUtf16(conform_text::CHANGE_LIST_FAILED));
    };

    const QString out = folder.filePath(u"changes.csv"_s);
    ASSERT_TRUE(write_csv(out));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file holds exactly the bytes that render_change_list_csv gives for the same list.
    EXPECT_EQ(written.readAll(), render_change_list_csv(list));

    // Without leave an existing file stays; an input is never replaced.
    try {
        // A second write to the same path without replace_existing must throw, not return.
        write_csv(out);
        ADD_FAILURE() << "an existing file was replaced without leave";
    } catch (const ConformError& error) {
        EXPECT_EQ(error.message(), u"The file changes.csv already exists."_s);
    }
    request.replace_existing = true;
    EXPECT_TRUE(write_csv(out));
    try {
        // Even with replace_existing set, writing over the input EDL fails with the change-list
        // error text, and the EDL keeps its bytes.
        write_csv(edl);
        ADD_FAILURE() << "the input EDL was replaced";
    } catch (const ConformError& error) {
        EXPECT_TRUE(error.message().startsWith(u"Error writing the change list: Cannot write"_s))
            << error.message().toStdString();
    }
    QFile input(edl);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), CUT.toUtf8());
}

TEST_F(ChangeListExport, APrinterThatRunsOutOfMemoryEndsInTheExportsErrorAndWritesNothing)
{
    const PreparedConform prepared = prepare_conform(request);
    RequestAnswers answers(request);
    const QString out = folder.filePath(u"changes.pdf"_s);
    try {
        // The printer given here throws std::bad_alloc, which must come back as a ConformError for
        // the writing stage.
        export_change_list(request_inputs(request, prepared), answers, out, ChangeListFormat::pdf,
                           [](const ChangeList&) -> QByteArray { throw std::bad_alloc(); });
        ADD_FAILURE() << "no failure";
    } catch (const ConformError& error) {
        EXPECT_EQ(error.message(), u"Error writing the change list: Out of memory while printing \"%1\""_s.arg(out));
        EXPECT_EQ(error.stage(), ConformError::Stage::writing);
    }
    // Only the two inputs remain, hidden entries included, so no partial or temporary output file
    // was left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{u"bin.txt"_s, u"cut.edl"_s}));
}
