// The change list in the window (File > Export Change List) and on paper:
// the PDF read back as text by pdftotext (poppler-utils), its heading,
// totals and rows, and a long list over several pages, each with its
// header and page number.

#include "tests/support/window_test.h"
#include "tests/support/decisions.h"

#include "analysis/analysis_model.h"
#include "report/change_list_report.h"
#include "analysis/row_colours.h"
#include "conform/change_list.h"
#include "conform/conform.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>
#include <string>

namespace kestrin::test {
namespace {

// The save dialog's filters in the order the export offers them: index 0 is the CSV spreadsheet
// and index 1 the PDF report, which the filter-choice test picks by splitting on ";;".
const QString SAVE_FILTERS = QStringLiteral("CSV spreadsheet (*.csv);;PDF report (*.pdf)");

// A file that cannot be opened gives an empty array, so a missing output fails the comparison with
// the expected bytes rather than stopping the test.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The text of a PDF as pdftotext lays it out, a string per page; fails the
/// test (not skips it) when pdftotext is not installed.
QStringList pdf_pages(const QByteArray& pdf, const QString& folder)
{
    // An empty path means no pdftotext on the search path; the test then fails with a hint instead
    // of passing on no text.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) {
        ADD_FAILURE() << "pdftotext is not installed (poppler-utils): scripts/install-deps installs it";
        return {};
    }
    // Each call writes to the same name in the folder, so a later call replaces the PDF an earlier
    // call read.
    const QString path = folder + QStringLiteral("/read.pdf");
    QFile file(path);
    // A short write counts as a failure too, since pdftotext would read a truncated PDF.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    file.close();
    QProcess run;
    // -layout keeps each row's cells on one line in column order, which the row and totals
    // patterns below rely on; "-" sends the text to standard output.
    run.start(program, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                        QStringLiteral("-")});
    // Waits up to 60 s; a timeout or a nonzero exit code both fail the test and give no pages.
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << run.readAllStandardError().toStdString();
        return {};
    }
    // Pages end in a form feed.
    QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split(u'\f');
    // The last page also ends in a form feed, so the split leaves an empty piece after it:
    // "p1\fp2\f" gives three pieces, trimmed to two pages.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class ChangeListWindow : public WindowTest {
protected:
    void import_cut_and_bin()
    {
        build_shown();
        import_both(cut(), bin());
        // Clears the dialog calls made by the import, so each test counts only the calls its
        // export makes.
        dialogs.calls.clear();
    }

    /// The change list of the window's state, as the export makes it.
    ChangeList current_list() const
    {
        // Builds the list from the same document, matches and options the export reads, so a
        // written file can be compared with its expected rendering.
        return change_list_of(app->edl_document, app->match_tables, app->export_options());
    }
};

TEST_F(ChangeListWindow, WritesTheCsvOfTheWindowsState)
{
    import_cut_and_bin();
    // Turns on keeping unmatched events, so all five events are written, as the totals check below
    // expects.
    app->keep_unmatched_check->click();
    const QString target = path(QStringLiteral("changes.csv"));
    dialogs.answer(target);
    app->export_change_list();
    // Two calls: the save dialog, then the success box naming the file written.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0], (DialogCall{"save_file", window.get(), "Export Change List", SAVE_FILTERS}));
    // The save dialog starts in the cut's folder, with a name made from the cut's base name and
    // "_changes.csv".
    EXPECT_EQ(dialogs.last_save_start, QFileInfo(cut()).absolutePath() + QStringLiteral("/cut_changes.csv"));
    EXPECT_EQ(dialogs.calls[1],
              (DialogCall{"information", window.get(), "Success", "Change list written!", target}));
    const ChangeList list = current_list();
    EXPECT_EQ(file_bytes(target), render_change_list_csv(list));
    EXPECT_EQ(list.totals.events.written, 5u) << "every event, the option is on";
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
}

TEST_F(ChangeListWindow, ANameWithoutExtensionTakesTheFilterChosen)
{
    import_cut_and_bin();
    const struct {
        const char* name;
        int filter;
        const char* written;
    } cases[] = {
        {"plain", 0, "plain.csv"},
        {"report", 1, "report.pdf"},
        {"upper.PDF", 0, "upper.PDF"}, // the extension wins over the filter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        // Sets the filter the scripted save dialog reports as chosen, which decides the format of
        // a name that has no extension.
        dialogs.save_filter = SAVE_FILTERS.split(QStringLiteral(";;"))[c.filter];
        dialogs.answer(path(QString::fromUtf8(c.name)));
        app->export_change_list();
        const QByteArray bytes = file_bytes(path(QString::fromUtf8(c.written)));
        const bool pdf = QString::fromUtf8(c.written).endsWith(u".pdf", Qt::CaseInsensitive);
        // The format is told by the first bytes: the PDF signature or the CSV's heading row.
        EXPECT_TRUE(bytes.startsWith(pdf ? "%PDF" : "Event,Record In")) << bytes.left(20).toStdString();
    }
}

TEST_F(ChangeListWindow, RefusesAnotherExtensionAndAsksBeforeReplacing)
{
    import_cut_and_bin();
    dialogs.answer(path(QStringLiteral("changes.txt")));
    app->export_change_list();
    // A .txt name gets one error naming the path, and no file is created.
    ASSERT_EQ(dialogs.of_kind("error").size(), 1u);
    EXPECT_EQ(dialogs.of_kind("error")[0].text,
              QString::fromUtf16(conform_text::CHANGE_LIST_FORMAT).arg(path(QStringLiteral("changes.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("changes.txt"))));

    // An existing file is replaced only with leave.
    const QString target = write(QStringLiteral("old.csv"), "old");
    dialogs.calls.clear();
    dialogs.answer(target);
    // The false answers the "File Exists" question, so the old file keeps its three bytes.
    dialogs.answer(false);
    app->export_change_list();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].kind, QStringLiteral("ok_cancel"));
    EXPECT_EQ(dialogs.calls[1].title, QStringLiteral("File Exists"));
    EXPECT_EQ(file_bytes(target), "old");
    dialogs.calls.clear();
    dialogs.answer(target);
    dialogs.answer(true);
    app->export_change_list();
    EXPECT_EQ(file_bytes(target), render_change_list_csv(current_list()));

    // Cancelled: nothing asked or written after.
    dialogs.calls.clear();
    // An empty answer cancels the save dialog, so it is the only call made.
    dialogs.answer(QString());
    app->export_change_list();
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(ChangeListWindow, NeedsABinAsTheExportDoes)
{
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    dialogs.calls.clear();
    app->export_change_list();
    // With only the EDL imported, the export stops at one error saying no bin was chosen.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, QString::fromUtf16(conform_text::NO_BIN_CHOSEN));
}

TEST(ChangeListColours, TheReportMarksRowsInTheListsColours)
{
    for (const RowTag tag : {RowTag::none, RowTag::matched, RowTag::downgrade, RowTag::skipped}) {
        SCOPED_TRACE(tag_name(tag).toStdString());
        const TagColours list = tag_colours(tag);
        const RowColourPair report = row_colours(tag);
        // A colour the report leaves unset maps to an invalid QColor, so it matches only a list
        // colour that is also unset.
        const auto as_colour = [](const RowRgb& rgb) {
            return rgb.set ? QColor(rgb.red, rgb.green, rgb.blue) : QColor();
        };
        EXPECT_EQ(as_colour(report.background), list.background);
        EXPECT_EQ(as_colour(report.text), list.text);
    }
}

// ---- The PDF ---------------------------------------------------------------------------------

ChangeListRow numbered_row(int n)
{
    ChangeListRow row;
    // The event is the row number padded to four digits: row 6 gives "0006".
    row.event = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    row.rec_in = QStringLiteral("01:00:00:00");
    row.rec_out = QStringLiteral("01:00:01:00");
    row.reel = QStringLiteral("R%1").arg(n);
    row.clip_name = QStringLiteral("SH%1_COMP_v001").arg(n, 4, 10, QLatin1Char('0'));
    row.edl_version = QStringLiteral("V001");
    // Every third row is an update and written, with bin version V002, reel T<n> and a v002 name;
    // the rest are not in the bin and not written.
    row.outcome = n % 3 == 0 ? EventOutcome::updated : EventOutcome::not_in_bin;
    row.written = n % 3 == 0;
    if (row.written) {
        row.bin_version = QStringLiteral("V002");
        row.reel_written = QStringLiteral("T%1").arg(n);
        row.clip_name_written = QStringLiteral("SH%1_COMP_v002").arg(n, 4, 10, QLatin1Char('0'));
    }
    return row;
}

ChangeList numbered_list(int rows)
{
    ChangeList list;
    list.title = QStringLiteral("PRINT TEST");
    for (int n = 1; n <= rows; ++n) {
        list.rows.push_back(numbered_row(n));
        ++list.totals.events.events;
        (list.rows.back().written ? list.totals.events.updated : list.totals.events.not_in_bin) += 1;
        list.totals.events.written += list.rows.back().written ? 1 : 0;
    }
    // A fixed passed-over count and its line, so the report's passed-over total can be checked.
    list.totals.passed_over = 7;
    list.passed_over_line = QStringLiteral("7 event lines passed over: 7 on AX reels");
    return list;
}

// Needs only a temporary folder for the PDF text, not a window.
class ChangeListPdf : public TemporaryFolderTest {};

TEST_F(ChangeListPdf, HasTheHeadingTheTotalsAndTheRows)
{
    ChangeList list = numbered_list(6);
    // A newline and quotes in a name; the page is expected to show the newline as a backslash and
    // an n on one line.
    list.rows[1].clip_name = QStringLiteral("two\nlines, \"quoted\"");
    // Plain ASCII goes out glyph by glyph from the font; other text through
    // the full layout: both are printed.
    list.rows[2].clip_name = QStringLiteral("Sz\u00e8ne_\u03a9\u03bc\u03ad\u03b3\u03b1_v001");
    // A fixed date and version, so the heading's date and "Kestrin 9.8.7" can be found in the
    // text.
    const QByteArray pdf = render_change_list_pdf(
        ChangeListReport{list, QStringLiteral("/cuts/reel 1.edl"), QStringLiteral("/bins/bin.txt"),
                         QDateTime(QDate(2024, 5, 17), QTime(14, 30)), QStringLiteral("9.8.7")});
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QStringList pages = pdf_pages(pdf, path(QString()));
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    for (const char* text : {"Kestrin change list", "Change list: PRINT TEST", "/cuts/reel 1.edl", "/bins/bin.txt",
                             "updated events as a new list", "2024", "Kestrin 9.8.7",
                             "7 event lines passed over: 7 on AX reels", "Page 1 of 1", "Record In",
                             "Written Clip Name", "SH0003_COMP_v002", "two\\nlines, \"quoted\"",
                             "Sz\u00e8ne_\u03a9\u03bc\u03ad\u03b3\u03b1_v001"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();
    }
    // The totals, label and count on one line.
    for (const char* total : {"Events\\s+6\\b", "Updated\\s+2\\b", "Not in bin\\s+4\\b", "Written\\s+2\\b",
                              "Event lines passed over\\s+7\\b"}) {
        EXPECT_TRUE(page.contains(QRegularExpression(QString::fromUtf8(total)))) << total;
    }
    // A row, its cells in order on one line.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral(
        "0006\\s+01:00:00:00\\s+01:00:01:00\\s+R6\\s+T6\\s+SH0006_COMP_v001\\s+SH0006_COMP_v002\\s+V001\\s+V002\\s+"
        "updated\\s+yes"))))
        << page.toStdString();
}

/// The text of the one page of the printed list of @p list.
QString printed_page(const ChangeList& list, const QString& folder)
{
    const QByteArray pdf = render_change_list_pdf(ChangeListReport{
        list, QStringLiteral("/cuts/names.edl"), QStringLiteral("/bins/bin.txt"), QDateTime::currentDateTime(),
        kestrin_version()});
    const QStringList pages = pdf_pages(pdf, folder);
    // EXPECT, not ASSERT, because the helper returns a string; on a wrong page count it gives an
    // empty page and the caller's checks fail.
    EXPECT_EQ(pages.size(), 1);
    return pages.isEmpty() ? QString() : pages[0];
}

TEST_F(ChangeListPdf, NamesInScriptsBeyondTheFontArePrintedInTheSystemsFontsAndKeptInTheText)
{
    // The fonts that scripts/install-deps installs for these tests.
    const struct {
        QFontDatabase::WritingSystem system;
        const char* package;
    } fonts[] = {{QFontDatabase::Japanese, "fonts-vlgothic"}, {QFontDatabase::Devanagari, "fonts-lohit-deva"}};
    // Each writing system must have an installed font, or the test fails here rather than
    // reporting a printing fault.
    for (const auto& font : fonts)
        ASSERT_FALSE(QFontDatabase::families(font.system).isEmpty())
            << "no font for " << QFontDatabase::writingSystemName(font.system).toStdString() << ": install "
            << font.package << " (scripts/install-deps)";

    const QString names[] = {
        QStringLiteral("渋谷_夜景_v003"),            // Japanese
        QStringLiteral("कमल_SH010_v002"),             // Devanagari, then ASCII
        QStringLiteral("कमल_010 2.5-x"),              // and digits and punctuation
        QStringLiteral("SH020_कमल.渋谷_v004"), // both within ASCII
    };
    // One numbered row per name, then each row's clip name is replaced by the name at its index.
    ChangeList list = numbered_list(int(std::size(names)));
    for (std::size_t r = 0; r < std::size(names); ++r)
        list.rows[r].clip_name = names[r];
    const QString page = printed_page(list, path(QString()));
    for (const QString& name : names)
        EXPECT_TRUE(page.contains(name)) << name.toStdString() << "\n" << page.toStdString();
}

TEST_F(ChangeListPdf, ACharacterNoFontHasIsMarkedAndTheTextAroundItKept)
{
    // A script that needs shaping takes the digits and punctuation after it
    // into its run: without a font, all of them would be boxes, with nothing
    // in the PDF's text.
    QFont font(QStringLiteral("DejaVu Sans"));
    // The probe uses DejaVu Sans at 7 pt, and takes the first letter from the list below that the
    // font lacks.
    font.setPointSizeF(7);
    const QFontMetricsF metrics(font);
    std::optional<char32_t> missing;
    // Sinhala, Malayalam, Tamil, Telugu, Kannada, Gujarati, Gurmukhi, Oriya,
    // Bengali, Khmer.
    for (const char32_t c : {0x0D9A, 0x0D15, 0x0B95, 0x0C15, 0x0C95, 0x0A95, 0x0A15, 0x0B15, 0x0995, 0x1780})
        if (!metrics.inFontUcs4(c)) {
            missing = c;
            break;
        }
    // With every letter in the font, there is nothing to mark, so the test is skipped.
    if (!missing)
        GTEST_SKIP() << "this system has a font for every script tried";

    ChangeList list = numbered_list(2);
    const QString letter = QString::fromUcs4(&*missing, 1);
    // One name has two missing letters followed by digits and punctuation, the other one missing
    // letter between ASCII runs.
    list.rows[0].clip_name = letter + letter + QStringLiteral("_010 2.5-x");
    list.rows[1].clip_name = QStringLiteral("SH_") + letter + QStringLiteral("_v002");
    const QString page = printed_page(list, path(QString()));
    // The missing letters come out as replacement marks in the text, and the ASCII after them is
    // still readable text, not boxes.
    EXPECT_TRUE(page.contains(QStringLiteral("��_010 2.5-x"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("SH_�_v002"))) << page.toStdString();
}

TEST_F(ChangeListPdf, ACellCutAfterSixLinesEndsInAnEllipsis)
{
    ChangeList list = numbered_list(3);
    // 600 W's run past six lines, so "TAIL" must be cut; 40 Q's and "END" wrap onto a few lines
    // and stay whole.
    list.rows[0].clip_name = QString(600, u'W') + QStringLiteral("TAIL");
    list.rows[1].clip_name = QString(40, u'Q') + QStringLiteral("END"); // a few lines: whole
    const QStringList lines = printed_page(list, path(QString())).split(u'\n');

    QStringList cut;
    QStringList whole;
    for (const QString& line : lines) {
        // Catches the run of W's on each wrapped line, with the ellipsis if the line ends in one.
        const QRegularExpressionMatch w = QRegularExpression(QStringLiteral("W{4,}\u2026?")).match(line);
        if (w.hasMatch())
            cut << w.captured();
        // Catches a run of Q's, possibly with "END", or "END" alone on its own line after spaces,
        // so the wrapped name can be joined again.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Q+(END)?|(?<=\\s)END\\b")).match(line);
        if (m.hasMatch())
            whole << m.captured();
    }
    // The cut cell fills exactly six lines, only the last ending in the ellipsis.
    ASSERT_EQ(cut.size(), 6) << lines.join(u'\n').toStdString();
    for (int n = 0; n < 5; ++n)
        EXPECT_FALSE(cut[n].endsWith(u'\u2026')) << n;
    EXPECT_TRUE(cut.back().endsWith(u'\u2026')) << cut.back().toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("TAIL")));
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(whole.join(QString()), QString(40, u'Q') + QStringLiteral("END"));
    // Only one ellipsis on the page, so the shorter name was not cut.
    EXPECT_EQ(lines.join(u'\n').count(u'\u2026'), 1);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("SH0003_COMP_v001"))) << "the row after it";
}

TEST_F(ChangeListPdf, ALongListTakesPagesEachWithItsHeaderAndNumber)
{
    // 400 rows need more than three pages.
    const ChangeList list = numbered_list(400);
    const QByteArray pdf = render_change_list_pdf(ChangeListReport{
        list, QStringLiteral("/cuts/long.edl"), QStringLiteral("/bins/bin.txt"), QDateTime::currentDateTime(),
        kestrin_version()});
    const QStringList pages = pdf_pages(pdf, path(QString()));
    ASSERT_GT(pages.size(), 3);
    int rows_seen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("Kestrin change list \u00b7 PRINT TEST")));
        EXPECT_TRUE(page.contains(QStringLiteral("long.edl")));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Event\\s+Record In\\s+Record Out"))))
            << "the table's heading row on every page";
        // Each page carries its own number and the total, counted from the pages read back.
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
        // The full heading appears on the first page only; later pages carry the shorter running
        // header.
        EXPECT_EQ(page.contains(QStringLiteral("Change list: PRINT TEST")), p == 0) << "the heading once";
        // Each row's EDL clip name ends in v001 while written names end in v002, so this counts
        // rows: 400 in all means none is lost or repeated across pages.
        rows_seen += int(page.count(QRegularExpression(QStringLiteral("\\bSH\\d{4}_COMP_v001\\b"))));
    }
    EXPECT_EQ(rows_seen, 400) << "every row once";
}

} // namespace
} // namespace kestrin::test
