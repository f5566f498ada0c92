/*
 * Checks the bin reader from text to index: parse_bin_text for a whole string, BinTableParser fed
 * in pieces and closed with finish, and parse_bin_file for files on disk. The first line is a
 * header that picks a name column and a tape column. Each later row is trimmed and cut at TABs,
 * and becomes a clip filed under a key, which the expected entries show is the lower-cased name
 * without its version ending. Failures come back as message text through failure_of. The piecewise
 * and file paths are each checked against what the whole text gives.
 */
#include "files/bin_reader.h"
#include "files/text_file.h"

#include "common/error.h"
#include "tests/support/bin_entries.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <QByteArray>
#include <QFile>
#include <QStringEncoder>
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

/// A table made of lines of TAB-joined cells.
QString table(std::initializer_list<QStringList> rows)
{
    QStringList lines;
    for (const QStringList& cells : rows)
        lines << cells.join(u'\t');
    return lines.join(u'\n');
}

} // namespace

TEST(BinReader, ReadsTheWorkedExample)
{
    // Header columns are Name at 0 and Tape at 1. The empty row adds nothing, and the last row,
    // which has only a name cell, gives a clip with an empty tape.
    const QString text = table({
        {"Name", "Tape", "Start", "End", "Tracks"},
        {"SH010_COMP_v012", "", "00:00:00:00", "00:00:20:00", "V1"},
        {"SH010_COMP_v014", "", "00:00:00:00", "00:00:20:00", "V1"},
        {"B002C011", "B002C011", "14:02:11:00", "14:03:40:12", "V1 A1-2"},
        {"sh010_comp_V013.0000", "SH010_V13", "00:00:00:00", "00:00:20:00", "V1"},
        {""},
        {"SH030_COMP_v003"},
    });

    const BinIndex index = parse_bin_text(text);

    // All three SH010 spellings, including the one ending in "_V013.0000", fold into the key
    // "sh010_comp" in row order. "B002C011" has no version ending, so its key is just lower-cased.
    const Entries expected{
        {"sh010_comp",
            {{"SH010_COMP_v012", ""}, {"SH010_COMP_v014", ""}, {"sh010_comp_V013.0000", "SH010_V13"}}},
        {"b002c011", {{"B002C011", "B002C011"}}},
        {"sh030_comp", {{"SH030_COMP_v003", ""}}},
    };
    EXPECT_EQ(entries_of(index), expected);
    EXPECT_EQ(index.clip_count(), 5u);
    ASSERT_NE(index.find(u"sh010_comp"_s), nullptr);
    EXPECT_EQ(index.find(u"sh010_comp"_s)->size(), 3u);
    EXPECT_EQ(index.find(u"SH010_COMP"_s), nullptr); // keys are lower case
}

// Each header line is followed by the row C0, C1, C2, C3: the clip read
// shows which column became the name column and which the tape column.
TEST(BinReader, HeaderRoles)
{
    struct Case {
        const char* label;
        QString header;
        QString name;
        QString tape;
    };
    // The expected name and tape are the cells under the chosen columns. An exact Name, compared
    // after trimming and without regard to case, beats any header containing "name", and among
    // several exact ones the last wins. Without one, the first header containing "name" is used.
    // Tape works the same way, except that a TapeID is used only when there is no exact Tape, and
    // then the first TapeID.
    const Case cases[] = {
        {"exact Name beats an earlier Clip Name", "Clip Name\tName", "C1", ""},
        {"exact Name beats a later Clip Name", "Name\tClip Name", "C0", ""},
        {"first header containing name wins", "Tape Name\tClip Name", "C0", ""},
        {"last exact Name wins", "Name\tColor\tNAME", "C2", ""},
        {"Name with spaces around it is exact", "Clip Name\t NAME \tColor", "C1", ""},
        {"Unicode whitespace around a header is trimmed", "Clip Name\tName\u3000\t\u00A0Tape\tColor", "C1", "C2"},
        {"Tape beats an earlier TapeID", "Name\tTapeID\tTape", "C0", "C2"},
        {"TapeID does not displace an earlier Tape", "Tape\tTapeID\tName", "C2", "C0"},
        {"last exact Tape wins", "Tape\tName\tTAPE", "C1", "C2"},
        {"first of two TapeIDs", "Name\tTapeID\tTapeID", "C0", "C1"},
        {"Tape ID with a space is no tape column", "Name\tTape ID", "C0", ""},
        {"Tape Name is a name header, not a tape header", "Tape\tTape Name", "C1", "C0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has a single row, so the one clip it gives shows directly which cells were
        // read.
        const BinIndex index = parse_bin_text(c.header + u"\nC0\tC1\tC2\tC3"_s);
        ASSERT_EQ(index.clip_count(), 1u);
        EXPECT_EQ(index.entries().front().clips.front(), (BinClip{c.name, c.tape}));
    }
}

TEST(BinReader, RowsAreTrimmedBeforeTheyAreCut)
{
    // A leading empty cell vanishes with the trim, shifting the row left.
    const BinIndex index = parse_bin_text(u"Color\tName\tTape\n\tA_v01\tT1\n"_s);
    // The row "\tA_v01\tT1" trims to "A_v01\tT1". Under Color, Name, Tape that puts "T1" in the
    // name column and nothing in the tape column, so the key is "t1".
    EXPECT_EQ(entries_of(index), (Entries{{"t1", {{"T1", ""}}}}));
}

TEST(BinReader, ShortRowsAndEmptyNameCells)
{
    const QString text = table({
        {"Tape", "Name", "Color"},
        {"T1", "", "red"},    // empty name cell between others: empty name
        {"T2", ""},           // trailing TAB trimmed away: no name cell
        {"T3"},               // ends before the name column
        {"  \t \u00A0"},      // blank once trimmed
        {"T4", " A_v001 ", "blue"},
        {"T5", "a_V003"},
    });
    // Only the T1 row (empty name) and the T4 and T5 rows give clips. The empty name still makes a
    // key, "", and it comes first because it appears first. " A_v001 " shows that the cells are
    // trimmed as well as the row.
    const Entries expected{
        {"", {{"", "T1"}}},
        {"a", {{"A_v001", "T4"}, {"a_V003", "T5"}}},
    };
    EXPECT_EQ(entries_of(parse_bin_text(text)), expected);
}

TEST(BinReader, OnlyLineFeedsEndRows)
{
    // Form feed, NEL and LINE SEPARATOR stay inside their cells; at a
    // cell's edge they are whitespace and trimmed.
    const BinIndex index =
        parse_bin_text(u"Name\tTape\nA\u000CB_v01\tT\u2028X\n\u000CC_v02\u0085\tY\u000C\n"_s);
    // In the third line the leading and trailing form feeds trim away with the row, and NEL at the
    // end of the first cell trims away with that cell, which leaves "C_v02" and "Y".
    const Entries expected{
        {"a\u000Cb", {{"A\u000CB_v01", "T\u2028X"}}},
        {"c", {{"C_v02", "Y"}}},
    };
    EXPECT_EQ(entries_of(index), expected);
}

TEST(BinReader, HeaderAloneGivesAnEmptyIndex)
{
    // A header followed by nothing, by one line feed, or by blank rows is not a failure. It gives
    // an index with no keys and no clips.
    for (const char16_t* text : {u"Name\tTape", u"Name\tTape\n", u"Name\n\n \t \n"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const BinIndex index = parse_bin_text(text);
        EXPECT_TRUE(index.empty());
        EXPECT_EQ(index.clip_count(), 0u);
    }
}

TEST(BinReader, Failures)
{
    const QString empty_file = QStringLiteral("Empty bin file");
    const QString no_name = QStringLiteral("Could not find 'Name' column in bin file");
    // Only text with no line at all is an empty file. A first line that is empty or blank is a
    // header without a Name column.
    const std::pair<QString, QString> cases[] = {
        {"", empty_file},
        {"\n", no_name},
        {"   \t  ", no_name},
        {"\n\nName\nA_v1", no_name},          // the header is the first line, blank or not
        {"Clip\tTape\nName\tT1", no_name},    // a row saying Name does not count
        {"Nam e\tTape\tClip", no_name},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.toStdString());
        // A lambda captures no structured binding in clang before 16.
        const QString& input = text;
        EXPECT_EQ(failure_of([&] { parse_bin_text(input); }), message);
    }
}

TEST(BinReader, WideRowsReadTheirColumns)
{
    // Ten thousand columns: the name column first, the tape column last.
    constexpr int COLUMNS = 10000;
    // Ten thousand columns, with Name at column 0 and Tape at column 9999, so the tape cell is the
    // last of each row.
    QStringList header{"Name"};
    for (int c = 1; c < COLUMNS - 1; ++c)
        header << QStringLiteral("Col%1").arg(c);
    header << "Tape";
    QString text = header.join(u'\t');
    for (int r = 0; r < 50; ++r) {
        // Rows r = 0 to 49 give names "Shot<r%5>_v<r>", which makes five keys with ten clips each.
        // "shot3" collects r = 3, 8, and so on up to 48.
        QStringList row{QStringLiteral("Shot%1_v%2").arg(r % 5).arg(r)};
        for (int c = 1; c < COLUMNS - 1; ++c)
            row << QStringLiteral("x");
        row << QStringLiteral("TAPE%1").arg(r);
        text += u'\n' + row.join(u'\t');
    }

    const BinIndex index = parse_bin_text(text);
    ASSERT_EQ(index.key_count(), 5u);
    EXPECT_EQ(index.clip_count(), 50u);
    const auto* shot3 = index.find(u"shot3"_s);
    ASSERT_NE(shot3, nullptr);
    ASSERT_EQ(shot3->size(), 10u);
    EXPECT_EQ(shot3->front(), (BinClip{"Shot3_v3", "TAPE3"}));
    EXPECT_EQ(shot3->back(), (BinClip{"Shot3_v48", "TAPE48"}));
}

// A file is read in pieces that end at line feeds: wherever they end, the
// index is the one the whole text gives, and so are the failures.
TEST(BinReader, PiecesGiveTheIndexOfTheWholeText)
{
    // The texts include a failing header, blank lines, and trimmed rows with form feed and LINE
    // SEPARATOR, so that failures and edge rows are cut too.
    const QString texts[] = {
        table({{"Name", "Tape"}, {"A_v01", "T1"}, {""}, {"a_V02"}, {"B_v1", "T2"}, {"A_v03", "T3"}}),
        u"Name\tTape\n\n\n"_s,
        u"\nName\nA_v1"_s,
        u"Clip\tTape\nName\tT1\n"_s,
        u"Color\tName\tTape\n\tA_v01\tT1\nX\u000CB\tC_v2\t\u2028\n"_s,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto whole = [&] { return entries_of(parse_bin_text(text)); };
        const std::optional<QString> whole_failure = failure_of(whole);
        // Every line feed is tried as a cut. The first piece keeps that line feed, and a second
        // piece is fed only if any text follows it.
        for (qsizetype cut = 0; cut < text.size(); ++cut) {
            if (text[cut] != u'\n')
                continue;
            const auto pieces = [&] {
                BinTableParser parser;
                parser.feed(QStringView(text).first(cut + 1));
                if (cut + 1 < text.size())
                    parser.feed(QStringView(text).sliced(cut + 1));
                return entries_of(parser.finish());
            };
            // failure_of gives the message or nothing, so the same failure, or none, must come
            // from both paths. Entries are compared only when the whole text succeeds.
            EXPECT_EQ(failure_of(pieces), whole_failure);
            if (!whole_failure) {
                EXPECT_EQ(pieces(), whole());
            }
        }
    }
}

// The fixture provides write, which puts bytes into a file in a temporary folder and returns its
// path, and dir_, the folder itself.
class BinFileTest : public test::TemporaryFolderTest {};

// Larger than a piece of the file: rows across the pieces' ends.
TEST_F(BinFileTest, AFileOfManyPiecesReadsAsItsWholeText)
{
    QString text = u"Name\tDuration\tTape\r\n"_s;
    // Rows are added until the text is at least three READ_CHUNK_SIZEs long, mixing CRLF and LF
    // endings. i % 1000 gives exactly 1000 keys once there are at least 1000 rows, and the row
    // sizes here make sure there are.
    for (int i = 0; text.size() < 3 * READ_CHUNK_SIZE; ++i)
        text += QStringLiteral("Sh\u00F6t_%1_v%2\t00:00:0%3:00\tT%4%5")
                    .arg(i % 1000)
                    .arg(i % 7)
                    .arg(i % 10)
                    .arg(i % 3)
                    .arg(i % 2 == 0 ? u"\r\n"_s : u"\n"_s);
    const QString path = write("long.txt", text.toUtf8());
    // The reference result comes from reading the whole file with read_text_file and parsing that
    // text.
    const Entries whole = entries_of(parse_bin_text(read_text_file(path)));
    ASSERT_EQ(whole.size(), 1000u);
    EXPECT_EQ(entries_of(parse_bin_file(path)), whole);
}

TEST_F(BinFileTest, ReadsUtf16WithByteOrderMarkAndCarriageReturns)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // A UTF-16LE file with a byte-order mark, where the middle row ends in a lone CR. The expected
    // result has two clips, so that CR ends a row when reading a file. Both É spellings lower-case
    // to one key, "étoile".
    const QByteArray bytes =
        utf16(u"Name\tTape\r\nÉtoile_v02\tBANDE_1\rÉTOILE_v03\tBANDE_2\r\n"_s);
    const BinIndex index = parse_bin_file(write("utf16.txt", bytes));
    const Entries expected{{"étoile", {{"Étoile_v02", "BANDE_1"}, {"ÉTOILE_v03", "BANDE_2"}}}};
    EXPECT_EQ(entries_of(index), expected);
}

TEST_F(BinFileTest, ReadsLatin1)
{
    const QString text = u"Name\tTape\tCommentaire\n"
                         u"Fenêtre_sur_cour_v01\tRéel_A\tPremière scène, très légère\n"
                         u"Fenêtre_sur_cour_v02\tRéel_A\tDeuxième scène, été à Orléans\n"
                         u"Château_éclairé_v07\tRéel_B\tÉclairage modifié, très doré\n"_s;
    // Written as Latin-1 bytes, the file must decode to the same accented text. The keys are
    // lower-cased but keep their accents.
    const BinIndex index = parse_bin_file(write("latin1.txt", text.toLatin1()));
    const Entries expected{
        {"fenêtre_sur_cour", {{"Fenêtre_sur_cour_v01", "Réel_A"}, {"Fenêtre_sur_cour_v02", "Réel_A"}}},
        {"château_éclairé", {{"Château_éclairé_v07", "Réel_B"}}},
    };
    EXPECT_EQ(entries_of(index), expected);
}

TEST_F(BinFileTest, FailuresNameTheReason)
{
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 151 + 7) % 256));
    const QString binary_path = write("picture.bin", binary);
    // For these 4096 bytes, parse_bin_file must fail with some message that is not empty.
    const auto binary_failure = failure_of([&] { parse_bin_file(binary_path); });
    ASSERT_TRUE(binary_failure.has_value());
    EXPECT_FALSE(binary_failure->isEmpty());

    // A missing file's message must name the file.
    const QString missing = dir_.filePath("missing.txt");
    const auto missing_failure = failure_of([&] { parse_bin_file(missing); });
    ASSERT_TRUE(missing_failure.has_value());
    EXPECT_TRUE(missing_failure->contains(u"missing.txt"_s)) << missing_failure->toStdString();

    // A file of zero bytes gives the same message as empty text.
    const auto empty_failure = failure_of([&] { parse_bin_file(write("empty.txt", {})); });
    EXPECT_EQ(empty_failure, QStringLiteral("Empty bin file"));
}
