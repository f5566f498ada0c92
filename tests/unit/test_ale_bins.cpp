// Bin listings written as ALE (Avid Log Exchange): found by their "Heading"
// line, read by the table rules of the tab-delimited bin with each TAB
// keeping its column, refused with a message that says what is missing.

#include "files/bin_reader.h"

#include "common/error.h"
#include "common/text_rules.h"
#include "versioning/clip_names.h"
#include "tests/support/bin_entries.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::Entries;
using kestrin::test::entries_of;
using kestrin::test::failure_of;

namespace {

/// An ALE as Avid writes one: a heading, blank lines between the sections,
/// an empty Color column first (its rows begin with spaces and a TAB).
const QString AVID_ALE = u"Heading\n"
                         u"FIELD_DELIM\tTABS\n"
                         u"VIDEO_FORMAT\t1080\n"
                         u"FPS\t24\n"
                         u"\n"
                         u"Column\n"
                         u"Color\tName\tStart\tTape\tTracks\n"
                         u"\n"
                         u"Data\n"
                         u"   \tSH010_COMP_v012\t01:00:00:00\t\tV\n"
                         u"Red\tB002C011\t14:02:11:00\tB002\tV A1\n"
                         u"\n"
                         u"   \tsh010_comp_V014.0000\t01:00:00:00\tVFX_10\tV\n"_s;

} // namespace

TEST(AleBin, ReadsEachCellInItsColumn)
{
    // Trimming the row as the tab-delimited table does would move the name
    // cell into the Color column and read the start timecode as the name.
    const Entries expected{
        {"sh010_comp", {{"SH010_COMP_v012", ""}, {"sh010_comp_V014.0000", "VFX_10"}}},
        {"b002c011", {{"B002C011", "B002"}}},
    };
    EXPECT_EQ(entries_of(parse_bin_text(AVID_ALE)), expected);
}

TEST(AleBin, ReadsEveryLineEndAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Entries expected = entries_of(parse_bin_text(AVID_ALE));
    const std::pair<const char*, const char*> LINE_ENDS[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}};
    for (const auto& [name, line_end] : LINE_ENDS) {
        SCOPED_TRACE(name);
        QString text = AVID_ALE;
        text.replace(u'\n', QString::fromLatin1(line_end));
        const QString path = dir.filePath(QString::fromLatin1(name) + u".ALE"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        EXPECT_EQ(entries_of(parse_bin_file(path)), expected);
    }
}

TEST(AleBin, HeadingPairsMayShareALine)
{
    // As some exporters write the heading: every pair on one line.
    const QString text = u"\n  Heading  \n"
                         u"FIELD_DELIM\ttabs\tVIDEO_FORMAT\t1080\tFPS\t23.98\n"
                         u"Column\nName\tTape\nData\nA_v01\tT1\n"_s;
    EXPECT_EQ(entries_of(parse_bin_text(text)), (Entries{{"a", {{"A_v01", "T1"}}}}));
}

TEST(AleBin, RowsWithFewerOrMoreCellsThanColumns)
{
    // Missing cells are empty: a row that ends before the tape column has an
    // empty tape, one that ends before the name column is passed over, as in
    // a tab-delimited table. Cells beyond the last column are ignored.
    const QString text = u"Heading\nColumn\nColor\tName\tTape\tStart\nData\n"
                         u"\tFULL_v01\tT1\t01:00:00:00\n"
                         u"\tSHORT_v01\n"
                         u"Blue\n"
                         u"\tLONG_v01\tT3\t01:00:00:00\textra\tcells\n"_s;
    const Entries expected{
        {"full", {{"FULL_v01", "T1"}}},
        {"short", {{"SHORT_v01", ""}}},
        {"long", {{"LONG_v01", "T3"}}},
    };
    EXPECT_EQ(entries_of(parse_bin_text(text)), expected);
}

TEST(AleBin, OnlyAFirstLineHeadingMakesAnAle)
{
    // "Heading" as one column name among others is a tab-delimited header;
    // a data row reading "Data" is just a clip.
    const QString table = u"Heading\tName\nx\tData\n"_s;
    EXPECT_EQ(entries_of(parse_bin_text(table)), (Entries{{"data", {{"Data", ""}}}}));
    // And an ALE's rows may hold the section words as cells among others.
    const QString ale = u"Heading\nColumn\nName\tTape\nData\nColumn\tT1\nHeading\t\nData\tT3\n"_s;
    EXPECT_EQ(entries_of(parse_bin_text(ale)),
              (Entries{{"column", {{"Column", "T1"}}}, {"heading", {{"Heading", ""}}}, {"data", {{"Data", "T3"}}}}));
}

TEST(AleBin, AHeaderAloneGivesAnEmptyIndex)
{
    EXPECT_TRUE(parse_bin_text(u"Heading\nColumn\nName\tTape\nData\n"_s).empty());
    EXPECT_TRUE(parse_bin_text(u"Heading\nColumn\nName\tTape\nData"_s).empty());
}

TEST(AleBin, FailuresSayWhatIsMissingAndWhere)
{
    const struct {
        const char* what;
        QString text;
        QString message;
    } CASES[] = {
        {"no Column", u"Heading\nFIELD_DELIM\tTABS\n\n"_s, u"The ALE bin file has no \"Column\" line"_s},
        {"Data before Column", u"Heading\nFPS\t25\nData\nA\n"_s,
         u"The ALE bin file, line 3: \"Data\" before any \"Column\" line"_s},
        {"no column names", u"Heading\nColumn\n\n  \n"_s,
         u"The ALE bin file has no column names after its \"Column\" line"_s},
        {"Data right after Column", u"Heading\nColumn\n\nData\nA\n"_s,
         u"The ALE bin file, line 4: \"Data\" follows \"Column\" without a line of column names"_s},
        {"no Data", u"Heading\nColumn\nName\tTape\n\n"_s, u"The ALE bin file has no \"Data\" line"_s},
        {"a second line of names", u"Heading\nColumn\nName\n\nTape\nData\n"_s,
         u"The ALE bin file, line 5: only \"Data\" may follow the column names of line 3"_s},
        {"commas", u"Heading\nVIDEO_FORMAT\t1080\nFIELD_DELIM\tCOMMA\nColumn\nName\nData\n"_s,
         u"The ALE bin file, line 3: FIELD_DELIM is \"COMMA\"; only TABS can be read"_s},
        {"delimiter in a shared line", u"Heading\nFPS\t25\tFIELD_DELIM\tSPACES\nColumn\nName\nData\n"_s,
         u"The ALE bin file, line 2: FIELD_DELIM is \"SPACES\"; only TABS can be read"_s},
        {"no delimiter named", u"Heading\nFIELD_DELIM\nColumn\nName\nData\n"_s,
         u"The ALE bin file, line 2: FIELD_DELIM is \"\"; only TABS can be read"_s},
        {"no Name column", u"Heading\nColumn\nClip\tTape\nData\nA\tB\n"_s,
         u"Could not find 'Name' column in bin file"_s},
        // A second block after the rows: its clips must not be read as rows
        // of the first block's columns.
        {"a second Heading", u"Heading\nColumn\nName\tTape\nData\nA_v01\tT1\n\nHeading\nColumn\nName\tTape\nData\nA_v02\tT2\n"_s,
         u"The ALE bin file, line 7: \"Heading\" among the rows that follow \"Data\" on line 4; an ALE holds each "
         u"section once"_s},
        {"a second Column, indented", u"Heading\nColumn\nName\tTape\n\nData\nA_v01\tT1\n  Column \nTape\tName\n"_s,
         u"The ALE bin file, line 7: \"Column\" among the rows that follow \"Data\" on line 5; an ALE holds each "
         u"section once"_s},
        {"a second Data", u"Heading\nColumn\nName\nData\nA_v01\nData\nA_v02\n"_s,
         u"The ALE bin file, line 6: \"Data\" among the rows that follow \"Data\" on line 4; an ALE holds each "
         u"section once"_s},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of([&] { parse_bin_text(c.text); }), c.message);
    }
}

TEST(AleBin, FailuresOfAFileNameIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"day 3.ALE"_s);
    const QString shown = QDir::toNativeSeparators(path);
    kestrin::test::write_bytes(path, "Heading\r\nFIELD_DELIM\tTABS\r\nColumn\r\nName\tTape\r\n");
    EXPECT_EQ(failure_of([&] { parse_bin_file(path); }), u"The ALE bin file \"%1\" has no \"Data\" line"_s.arg(shown));

    // Two exports joined into one file.
    kestrin::test::write_bytes(path, "Heading\r\nColumn\r\nName\tTape\r\nData\r\nA_v01\tT1\r\n"
                                     "Heading\r\nColumn\r\nName\tTape\r\nData\r\nA_v02\tT2\r\n");
    EXPECT_EQ(failure_of([&] { parse_bin_file(path); }),
              u"The ALE bin file \"%1\", line 6: \"Heading\" among the rows that follow \"Data\" on line 4; an ALE "
              u"holds each section once"_s.arg(shown));
}

// ---- The ALE files of the corpus ---------------------------------------------------------------

namespace {

/// Worked out from the files themselves: the rows after "Data" that hold
/// anything, and the cells of their Name and Tape columns.
struct AleExpectation {
    const char* file;
    std::size_t clips;
    const char* first_name;
    const char* first_tape;
    const char* last_name;
};

const AleExpectation ALE_FILES[] = {
    {"otio-ale-adapter/sample.ale", 4, "test_017056", "", "Something"},
    {"otio-ale-adapter/sample2.ale", 2, "19A-1xa", "3NY004", "19A-2xa"},
    {"otio-ale-adapter/sampleUHD.ale", 1, "A118_C029_1102JR", "", "A118_C029_1102JR"},
    {"otio-ale-adapter/sample_blanks.ale", 1, "A020C003_150905_E2XZ.mov", "A020E2XZ", "A020C003_150905_E2XZ.mov"},
    {"otio-ale-adapter/sample_cdl.ale", 4, "A005_C010_0501J0", "A005_C010_0501J0", "A005_C010_0501J0"},
    {"otio-ale-adapter/sample_no_blanks.ale", 6, "469C-4-1", "A_0076C001_230511_184122_h1CTJ", "469C-4-6"},
    {"roryyeung-edltools/Simple_test_ale.ALE", 5, "EB_20220628-DJI_0247.new.01", "", "EB_20220628-DJI_0272.new.01"},
};

} // namespace

TEST(AleBin, EveryCorpusAleReads)
{
    const QString root = QString::fromUtf8(KESTRIN_CORPUS_DIR);
    if (root.isEmpty())
        GTEST_SKIP() << "KESTRIN_CORPUS_DIR is empty: configure with -DKESTRIN_CORPUS_DIR=<folder> to read the corpus";
    const QDir bins(QDir(root).filePath(u"bin"_s));
    for (const AleExpectation& expected : ALE_FILES) {
        SCOPED_TRACE(expected.file);
        const BinIndex index = parse_bin_file(bins.filePath(QString::fromUtf8(expected.file)));
        EXPECT_EQ(index.clip_count(), expected.clips);
        ASSERT_FALSE(index.empty());
        // The first row opens the first key's list; the last row closes the
        // list of its own key, wherever that key first appeared.
        const BinClip& first = index.entries().front().clips.front();
        EXPECT_EQ(first, (BinClip{QString::fromUtf8(expected.first_name), QString::fromUtf8(expected.first_tape)}));
        const QString last_name = QString::fromUtf8(expected.last_name);
        const std::vector<BinClip>* last_list = index.find(unicode_lower(get_base_name(last_name)));
        ASSERT_NE(last_list, nullptr);
        EXPECT_EQ(last_list->back().name, last_name);
    }
}
