#include "common/error.h"
#include "common/native_path.h"
#include "files/text_file.h"
#include "common/utf8_scan.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/special_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrin {
void PrintTo(const TextForm& form, std::ostream* os)
{
    *os << "{" << form.encoding.toStdString() << (form.byte_order_mark ? ", mark" : "") << ", line ends";
    for (const TextForm::Run& run : form.line_ends)
        *os << " " << run.first_line << ":" << (run.end == LineEnd::lf ? "LF" : run.end == LineEnd::crlf ? "CRLF" : "CR");
    *os << "}";
}
} // namespace kestrin

using namespace kestrin;

namespace {

class TextFile : public test::TemporaryFolderTest {};

QByteArray ascii(qsizetype size, char c = 'a') { return QByteArray(size, c); }

/// The message of the KestrinError @p action throws ("" when none), as
/// UTF-8 to compare with the expected texts.
template <typename Action>
std::string failure_text(Action&& action)
{
    return test::failure_of(std::forward<Action>(action)).value_or(QString()).toStdString();
}

/// The whole text as TextPieceReader hands it over, each piece checked: never
/// empty, and ending with a line feed unless it is the last. A start over
/// drops what came before it, as every reader of the pieces does.
/// @p start_overs: how many there were.
QString joined_pieces(const QString& path, int* start_overs = nullptr)
{
    TextPieceReader reader(path);
    QString text;
    QStringView previous;
    int count = 0;
    for (QStringView piece = reader.next_piece(); !piece.isNull(); piece = reader.next_piece()) {
        EXPECT_FALSE(piece.isEmpty());
        if (reader.started_over()) {
            ++count;
            text.clear();
            previous = QStringView();
        }
        EXPECT_TRUE(previous.isNull() || previous.endsWith(u'\n')) << "a piece cut a line";
        text += piece;
        previous = QStringView(text).last(piece.size());
    }
    EXPECT_TRUE(reader.next_piece().isNull()) << "more after the end";
    if (start_overs)
        *start_overs = count;
    return text;
}

/// ASCII event lines, @p size bytes or a little more: what the detector
/// sees of a cut whose accented names come later.
QByteArray ascii_events(qsizetype size)
{
    const QByteArray event = "001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                             "* FROM CLIP NAME: SH010_COMP_v012\n";
    QByteArray bytes = "TITLE: CUT\nFCM: NON-DROP FRAME\n";
    while (bytes.size() < size)
        bytes += event;
    return bytes;
}

/// @p text in UTF-16 of the byte order asked for, without a byte-order mark.
QByteArray utf16_without_mark(const QString& text, bool little_endian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += little_endian ? low : high;
        bytes += little_endian ? high : low;
    }
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- detection

struct DetectionCase {
    const char* name;
    QByteArray bytes;
    const char* expected; // nullptr: anything but "utf-8"
};

TEST(EncodingDetection, GuessesFromTheFirstTenThousandBytes)
{
    QByteArray bin_listing = "Name\tTape\n";
    for (int i = 0; i < 300; ++i)
        bin_listing += "SH" + QByteArray::number(i) + "_comp_v001\tA" + QByteArray::number(i) + "\n";
    bin_listing += "Caf\xC3\xA9_v002\tB001\n";
    const QByteArray short_edl = "TITLE: TEST\nFCM: NON-DROP FRAME\n\n"
                                 "001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                                 "* FROM CLIP NAME: stra\xC3\x9F" "e_v001\n";

    const DetectionCase cases[] = {
        // uchardet alone guesses WINDOWS-1250 and IBM852 for these two.
        {"UTF-8 bin listing with one accented name", bin_listing, "utf-8"},
        {"short UTF-8 EDL with one sharp s", short_edl, "utf-8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFTITLE: x\n", "utf-8"},
        {"French Latin-1: not valid UTF-8, so the detector decides",
         "Caf\xE9 r\xE9sum\xE9 na\xEFve \xE0 la fa\xE7on\n", "ISO-8859-1"},
        {"one multi-byte sequence, then a byte invalid in UTF-8", "Caf\xC3\xA9 caf\xE9 na\xEFve \xE0 la fa\xE7on\n",
         nullptr},
        {"pure ASCII", "TITLE: x\nFCM: NON-DROP FRAME\n", "ASCII"},
        {"empty", QByteArray(), "utf-8"},
        {"UTF-16 with a byte-order mark", QByteArray("\xFF\xFET\0I\0T\0L\0E\0:\0", 14), "UTF-16"},
        // A sequence cut by the sample's end is no fault of the file.
        {"an earlier sequence and one cut at byte 10,000",
         "\xC3\xA9" + ascii(ENCODING_SAMPLE_SIZE - 3) + "\xE2\x82\xAC" + ascii(100), "utf-8"},
        {"only a sequence cut at byte 10,000", ascii(ENCODING_SAMPLE_SIZE - 1) + "\xC3\xA9" + ascii(100), "utf-8"},
        // Beyond the sample nothing counts: an ASCII head is ASCII.
        {"ASCII head, UTF-8 after byte 10,000", ascii(ENCODING_SAMPLE_SIZE) + "\xC3\xA9", "ASCII"},
        // A NUL in every second byte: UTF-16 without a byte-order mark (the
        // detector calls it ASCII).
        {"UTF-16LE without a mark", utf16_without_mark(u"TITLE: Caf\u00E9\n"_qs, true), "UTF-16LE"},
        {"UTF-16BE without a mark", utf16_without_mark(u"TITLE: Caf\u00E9\n"_qs, false), "UTF-16BE"},
        {"UTF-16LE, an odd last byte", QByteArray("T\0I\0T", 5), "UTF-16LE"},
        {"UTF-16LE cut at byte 10,000", utf16_without_mark(QString(6000, u'x'), true), "UTF-16LE"},
        {"one character, little-endian", QByteArray("x\0", 2), "UTF-16LE"},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString detected = detect_encoding(c.bytes);
        if (c.expected) {
            EXPECT_EQ(detected.toStdString(), c.expected);
        } else {
            EXPECT_NE(detected.toStdString(), "utf-8");
        }
    }

    // Not the pattern of UTF-16 without a mark: the detector decides as before.
    const std::pair<const char*, QByteArray> not_utf16[] = {
        {"NUL bytes alone", QByteArray(8, '\0')},
        {"a NUL in a few second bytes only", QByteArray("T\0I\0TLE\0", 9)},
        {"a NUL in one byte", QByteArray("Name\tTape\nA_v01\tT\0" "1\n", 19)},
        {"UTF-16LE holding a letter beyond Latin-1", utf16_without_mark(u"TITLE: \u20AC\n"_qs, true)},
        {"UTF-16LE with its mark", QByteArray("\xFF\xFET\0I\0", 6)},
    };
    for (const auto& [name, bytes] : not_utf16) {
        SCOPED_TRACE(name);
        const std::string detected = detect_encoding(bytes).toStdString();
        EXPECT_NE(detected, "UTF-16LE");
        EXPECT_NE(detected, "UTF-16BE");
    }
}

TEST_F(TextFile, AnIncompleteSequenceAtTheEndOfAShortFileIsNotUtf8)
{
    // The same bytes as a cut sample, but here the file itself ends there.
    const QString path = write("short.txt", ascii(ENCODING_SAMPLE_SIZE - 1) + "\xC3");
    EXPECT_NE(detect_file_encoding(path), u"utf-8");
    // A longer file whose sample ends in the same place is UTF-8.
    const QString longer = write("long.txt", ascii(ENCODING_SAMPLE_SIZE - 1) + "\xC3\xA9 and more");
    EXPECT_EQ(detect_file_encoding(longer), u"utf-8");
    EXPECT_TRUE(read_text_file(longer).endsWith(u"\u00E9 and more"));
}

TEST_F(TextFile, DetectionOfAFileMatchesDetectionOfItsBytes)
{
    const QByteArray bytes = ascii(20000) + "\xC3\xA9";
    EXPECT_EQ(detect_file_encoding(write("a.txt", bytes)), detect_encoding(bytes));
    EXPECT_EQ(detect_file_encoding(write("empty.txt", {})), u"utf-8");
}

// ----------------------------------------------------------------- decoding

TEST_F(TextFile, ReadsUtf8ThatTheDetectorWouldMisread)
{
    QByteArray bytes = "Name\tTape\n";
    for (int i = 0; i < 300; ++i)
        bytes += "SH" + QByteArray::number(i) + "_v001\tA\n";
    bytes += "Caf\xC3\xA9_v002\tB001\n";
    EXPECT_TRUE(read_text_file(write("bin.txt", bytes)).endsWith(u"Caf\u00E9_v002\tB001\n"));
}

TEST_F(TextFile, AsciiHeadReadsAsUtf8)
{
    // The detector reports ASCII; UTF-8 names further on still read.
    const QString path = write("late.edl", ascii(ENCODING_SAMPLE_SIZE, ' ') + "* FROM CLIP NAME: stra\xC3\x9F" "e\n");
    EXPECT_EQ(detect_file_encoding(path), u"ASCII");
    EXPECT_TRUE(read_text_file(path).endsWith(u"stra\u00DFe\n"));
}

// A file whose head is plain ASCII and which holds bytes of another encoding
// further on is guessed again from all of its bytes: read whole, read in
// pieces (which start over) and decoded from memory alike.
TEST_F(TextFile, ATextThatFailsTheFirstGuessIsGuessedFromAllOfIt)
{
    const QByteArray head = ascii_events(18550);
    const QByteArray past_a_piece = ascii_events(READ_CHUNK_SIZE + 1000);
    const QByteArray japanese = QByteArray::fromHex("938c8b9e82cc96e98c69"); // 東京の夜景 in Shift_JIS
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;        ///< empty: the read fails
        const char* failure; ///< "%1": the file as shown, "%2": the byte offset given as head size
        int start_overs;     ///< of the pieces; 0 where the first piece already failed
    };
    const Case cases[] = {
        {"a Latin-1 name after 18,550 ASCII bytes", head + "* FROM CLIP NAME: caf\xE9_v002\n",
         QString::fromLatin1(head + "* FROM CLIP NAME: caf\xE9_v002\n"), nullptr, 0},
        {"Latin-1 names after the first piece", past_a_piece + "* FROM CLIP NAME: Caf\xE9 r\xE9sum\xE9 na\xEFve\n",
         QString::fromLatin1(past_a_piece + "* FROM CLIP NAME: Caf\xE9 r\xE9sum\xE9 na\xEFve\n"), nullptr, 1},
        {"a byte that no guess reads", head + "x\x81\n", {},
         "Cannot decode \"%1\" as UTF-8: invalid byte sequence at byte %2", 0},
        {"the second guess fails too", head + japanese.repeated(40) + "\xFF\n", {},
         "Cannot decode \"%1\" as SHIFT_JIS: invalid byte sequence at byte %2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write("late.edl", c.bytes);
        EXPECT_EQ(detect_file_encoding(path), u"ASCII");
        const std::string whole_failure = failure_text([&] { read_text_file(path); });
        int start_overs = -1;
        QString pieces;
        const std::string pieces_failure = failure_text([&] { pieces = joined_pieces(path, &start_overs); });
        EXPECT_EQ(pieces_failure, whole_failure);
        EXPECT_EQ(failure_text([&] { decode_file_bytes(c.bytes, path); }), whole_failure);
        if (c.failure == nullptr) {
            EXPECT_EQ(whole_failure, "");
            EXPECT_EQ(read_text_file(path), c.text);
            EXPECT_EQ(decode_file_bytes(c.bytes, path), c.text);
            EXPECT_EQ(pieces, c.text);
            EXPECT_EQ(start_overs, c.start_overs);
        } else {
            const qsizetype at = c.bytes.lastIndexOf(c.bytes.endsWith("\xFF\n") ? '\xFF' : '\x81');
            EXPECT_EQ(whole_failure, QString::fromLatin1(c.failure)
                                         .arg(QDir::toNativeSeparators(path))
                                         .arg(at)
                                         .toStdString());
        }
    }
}

// The bytes of a pipe come once: they are kept for the second guess.
TEST_F(TextFile, APipeIsGuessedFromAllOfItToo)
{
    const QByteArray bytes = ascii_events(READ_CHUNK_SIZE + 1000) + "* FROM CLIP NAME: caf\xE9\n";
    const QString fifo = path("cut.edl");
    ASSERT_TRUE(test::make_fifo(fifo));
    const auto through_the_pipe = [&](const std::function<QString()>& read) {
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            ASSERT_GE(fd, 0);
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                if (put <= 0)
                    break;
                done += put;
            }
            ::close(fd);
        });
        QString text;
        const std::string failure = failure_text([&] { text = read(); });
        writer.join();
        EXPECT_EQ(failure, "");
        return text;
    };
    EXPECT_EQ(through_the_pipe([&] { return read_text_file(fifo); }), QString::fromLatin1(bytes));
    int start_overs = 0;
    EXPECT_EQ(through_the_pipe([&] { return joined_pieces(fifo, &start_overs); }), QString::fromLatin1(bytes));
    EXPECT_EQ(start_overs, 1);
}

TEST_F(TextFile, Utf16WithoutAMarkReadsInItsByteOrder)
{
    const QString text = u"TITLE: Caf\u00E9 \u20AC\n* FROM CLIP NAME: \u6771\u4EAC_v002\n"_qs;
    for (const bool little_endian : {true, false}) {
        SCOPED_TRACE(little_endian ? "little-endian" : "big-endian");
        // The characters beyond Latin-1 come after a sample of Latin-1 alone.
        const QString long_text = QString(u"x\r\n"_qs).repeated(4000) + text;
        const QString path = write("utf16.edl", utf16_without_mark(long_text, little_endian));
        EXPECT_EQ(read_text_file(path), QString(u"x\n"_qs).repeated(4000) + text);
        EXPECT_EQ(joined_pieces(path), QString(u"x\n"_qs).repeated(4000) + text);

        // An odd last byte is named as what it is.
        const QString odd = write("odd.edl", utf16_without_mark(u"TITLE: X\n"_qs, little_endian) + "x");
        EXPECT_EQ(failure_text([&] { read_text_file(odd); }),
                  "Cannot decode \"" + QDir::toNativeSeparators(odd).toStdString() + "\" as "
                      + (little_endian ? "UTF-16LE" : "UTF-16BE")
                      + ": incomplete byte sequence at the end of the file (byte 18)");
    }
}

TEST_F(TextFile, Latin1ReadsInTheDetectedEncoding)
{
    const QString path = write("fr.txt", "Caf\xE9 r\xE9sum\xE9 na\xEFve \xE0 la fa\xE7on\n");
    EXPECT_EQ(read_text_file(path), u"Caf\u00E9 r\u00E9sum\u00E9 na\u00EFve \u00E0 la fa\u00E7on\n");
}

struct DecodingCase {
    const char* name;
    QByteArray bytes;
    const char* encoding;
    QString expected;
};

TEST(Decoding, ByteOrderMarksAndLineEnds)
{
    const DecodingCase cases[] = {
        {"UTF-8 mark dropped", "\xEF\xBB\xBFTITLE: x\n", "utf-8", u"TITLE: x\n"_qs},
        {"only the first mark is the byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBFx", "utf-8", u"\uFEFFx"_qs},
        {"a mark inside the text stays", "a\xEF\xBB\xBF", "UTF-8", u"a\uFEFF"_qs},
        {"UTF-16 little-endian with mark", QByteArray("\xFF\xFEx\0\r\0\n\0y\0", 10), "UTF-16", u"x\ny"_qs},
        {"UTF-16 big-endian with mark", QByteArray("\xFE\xFF\0x\0\r\0y", 8), "UTF-16", u"x\ny"_qs},
        {"UTF-16LE keeps the mark for us to drop", QByteArray("\xFF\xFEx\0", 4), "UTF-16LE", u"x"_qs},
        {"a second UTF-16 mark stays", QByteArray("\xFF\xFE\xFF\xFEx\0", 6), "UTF-16", u"\uFEFFx"_qs},
        {"UTF-16 without a mark is big-endian", QByteArray("\0x", 2), "UTF-16", u"x"_qs},
        {"UTF-32 little-endian with mark", QByteArray("\xFF\xFE\0\0x\0\0\0", 8), "UTF-32", u"x"_qs},
        {"CR LF, lone CR and LF", "a\r\nb\rc\nd\r", "utf-8", u"a\nb\nc\nd\n"_qs},
        {"CR CR LF is two line ends", "a\r\r\nb", "utf-8", u"a\n\nb"_qs},
        {"mark, then CR LF", "\xEF\xBB\xBF\r\nx\r", "utf-8", u"\nx\n"_qs},
        {"NUL bytes are text", QByteArray("a\0b\r\n\0", 6), "utf-8", QStringView(u"a\0b\n\0", 5).toString()},
        {"ASCII is read as UTF-8", "stra\xC3\x9F" "e", "ASCII", u"stra\u00DFe"_qs},
        {"Latin-1 through iconv", "\xE9\r\n", "ISO-8859-1", u"\u00E9\n"_qs},
        {"stateful ISO-2022-JP", "\x1B$B$\"\x1B(Bx", "ISO-2022-JP", u"\u3042x"_qs},
        {"beyond the BMP from GB18030", "\x90\x30\x81\x30", "GB18030", u"\U00010000"_qs},
        // One TSCII byte gives four characters: the output must grow. (glibc's
        // TSCII converter loses its place when its output room ends inside
        // one byte's four characters; 43 bytes fill the first room of 44
        // code units exactly.)
        {"more characters than bytes", QByteArray(43, '\x82'), "TSCII",
         QString(u"\u0BB8\u0BCD\u0BB0\u0BC0"_qs).repeated(43)},
        {"empty", QByteArray(), "utf-8", QString()},
    };
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_text(c.bytes, QString::fromLatin1(c.encoding), u"in.txt"_qs), c.expected);
        // Telling the form read gives the same text.
        TextForm form;
        EXPECT_EQ(decode_text(c.bytes, QString::fromLatin1(c.encoding), u"in.txt"_qs, &form), c.expected);
    }
}

TEST(Decoding, TellsTheFormItUndid)
{
    using enum LineEnd;
    using Runs = std::vector<TextForm::Run>;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* encoding;
        TextForm form;
    } cases[] = {
        {"LF alone", "a\nb\n", "utf-8", {u"UTF-8"_qs, false, {}}},
        {"no line end at all", "a", "utf-8", {u"UTF-8"_qs, false, {}}},
        {"CR LF throughout", "a\r\nb\r\nc", "utf-8", {u"UTF-8"_qs, false, Runs{{0, crlf}}}},
        {"CR throughout, the last one ending the file", "a\rb\r", "utf-8", {u"UTF-8"_qs, false, Runs{{0, cr}}}},
        {"mixed, line by line", "a\nb\r\nc\r\nd\re\nf\r", "utf-8",
         {u"UTF-8"_qs, false, Runs{{1, crlf}, {3, cr}, {4, lf}, {5, cr}}}},
        {"CR CR LF: a CR, then a CR LF", "a\r\r\nb", "utf-8", {u"UTF-8"_qs, false, Runs{{0, cr}, {1, crlf}}}},
        {"UTF-8 mark", "\xEF\xBB\xBFx\r\n", "UTF-8", {u"UTF-8"_qs, true, Runs{{0, crlf}}}},
        {"ASCII is UTF-8", "x\n", "ASCII", {u"UTF-8"_qs, false, {}}},
        {"UTF-16 with a little-endian mark", QByteArray("\xFF\xFEx\0\r\0\n\0", 8), "UTF-16",
         {u"UTF-16LE"_qs, true, Runs{{0, crlf}}}},
        {"UTF-16 without a mark", QByteArray("\0x\0\r", 4), "UTF-16", {u"UTF-16BE"_qs, false, Runs{{0, cr}}}},
        {"Latin-1 through iconv", "\xE9\r\n", "WINDOWS-1252", {u"WINDOWS-1252"_qs, false, Runs{{0, crlf}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextForm form;
        decode_text(c.bytes, QString::fromLatin1(c.encoding), u"in.txt"_qs, &form);
        EXPECT_EQ(form, c.form);
    }
}

struct FailureCase {
    const char* name;
    QByteArray bytes;
    const char* encoding;
    const char* message;
};

TEST(Decoding, FailuresNameTheFileAndTheReason)
{
    const FailureCase cases[] = {
        {"invalid UTF-8", "ab\xFF", "utf-8", "Cannot decode \"in.txt\" as UTF-8: invalid byte sequence at byte 2"},
        {"UTF-8 surrogate", "\xED\xA0\x80", "UTF-8", "Cannot decode \"in.txt\" as UTF-8: invalid byte sequence at byte 0"},
        {"UTF-8 cut at the end", "ab\xE2\x82", "utf-8",
         "Cannot decode \"in.txt\" as UTF-8: incomplete byte sequence at the end of the file (byte 2)"},
        {"byte undefined in WINDOWS-1252", "abc\x81", "WINDOWS-1252",
         "Cannot decode \"in.txt\" as WINDOWS-1252: invalid byte sequence at byte 3"},
        {"odd UTF-16", QByteArray("\xFF\xFEx\0y", 5), "UTF-16",
         "Cannot decode \"in.txt\" as UTF-16: incomplete byte sequence at the end of the file (byte 4)"},
        {"lone UTF-16 surrogate", QByteArray("\xFF\xFE\x00\xD8x\0", 6), "UTF-16",
         "Cannot decode \"in.txt\" as UTF-16: invalid byte sequence at byte 2"},
        {"unknown encoding", "x", "NO-SUCH-ENCODING",
         "Cannot decode \"in.txt\": the encoding \"NO-SUCH-ENCODING\" is not supported"},
        // glibc would read these suffixes as leave to skip or replace bytes.
        {"lenient suffix", "x\xFF", "UTF-8//IGNORE",
         "Cannot decode \"in.txt\": the encoding \"UTF-8//IGNORE\" is not supported"},
        {"transliteration suffix", "x", "LATIN1//TRANSLIT",
         "Cannot decode \"in.txt\": the encoding \"LATIN1//TRANSLIT\" is not supported"},
        {"empty name", "x", "", "Cannot decode \"in.txt\": the encoding \"\" is not supported"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_text([&] { decode_text(c.bytes, QString::fromLatin1(c.encoding), u"in.txt"_qs); }), c.message);
    }
}

TEST_F(TextFile, BinaryFileFails)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    const QString path = write("image.bin", bytes);
    EXPECT_EQ(failure_text([&] { read_text_file(path); }),
              "Cannot decode \"" + QDir::toNativeSeparators(path).toStdString()
                  + "\" as UTF-8: invalid byte sequence at byte 128");
}

TEST_F(TextFile, EmptyFileIsEmptyText)
{
    const QString path = write("empty.edl", {});
    EXPECT_EQ(read_text_file(path), QString());
    TextPieceReader reader(path);
    EXPECT_EQ(reader.file_size(), 0);
    EXPECT_TRUE(reader.next_piece().isNull());
}

// Files are decoded in pieces: sequences cut by a piece's end, and faults
// on either side of it, must come out as when the bytes are decoded whole.
TEST_F(TextFile, PiecewiseReadingMatchesWholeDecoding)
{
    const qsizetype edge = READ_CHUNK_SIZE;
    struct Case {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    const QByteArray letters = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC"; // é € 🎬
    for (qsizetype shift = 0; shift <= 9; ++shift) {
        const QByteArray head = ascii(edge - shift);
        cases.push_back({"UTF-8 letters at the edge, shift " + std::to_string(shift), head + letters + "\r\nend"});
        // 0x81 is no letter in any encoding the detector would guess instead.
        cases.push_back({"invalid byte near the edge, shift " + std::to_string(shift), head + "\x81" + ascii(20)});
        cases.push_back({"file ends inside a sequence, shift " + std::to_string(shift), head + letters.left(shift % 4 + 1)});
    }
    cases.push_back({"CR at the edge, LF after it", ascii(edge - 1) + "\r\nx"});
    cases.push_back({"CR at the edge, CR after it", ascii(edge - 1) + "\r\r\nx\r"});
    cases.push_back({"LF at the edge", ascii(edge - 1) + "\n" + ascii(10)});
    cases.push_back({"CR ending a file of one piece", ascii(edge - 1) + "\r"});
    cases.push_back({"CR LF, then LF after the edge", ascii(edge - 1) + "\r\n\nx"});
    cases.push_back({"a line over three pieces", "a\n" + ascii(3 * edge + 5) + "\r\nb\n"});
    cases.push_back({"line feeds only", ascii(2 * edge, '\n')});
    cases.push_back({"mark, then lines", "\xEF\xBB\xBF\xEF\xBB\xBF\n" + ascii(edge) + "\n"});
    cases.push_back({"exactly one piece", ascii(edge - 2) + "\xC3\xA9"});
    cases.push_back({"exactly one piece, cut sequence at its end", ascii(edge - 1) + "\xC3"});
    // Decoded again after a second guess, the line ends are still told.
    cases.push_back({"Latin-1 past the first piece, CR LF", ascii(edge + 10) + "\r\ncaf\xE9\r\nend\r\n"});
    // UTF-16 goes through iconv, which also meets pieces cut mid-character.
    for (qsizetype shift = 0; shift <= 4; ++shift) {
        QByteArray utf16("\xFF\xFE", 2);
        while (utf16.size() < edge - shift)
            utf16.append("a\0", 2);
        cases.push_back({"UTF-16 pair at the edge, shift " + std::to_string(shift),
            utf16 + QByteArray("\x3C\xD8\xAC\xDFz\0", 6)});
        cases.push_back({"UTF-16 lone surrogate after the edge, shift " + std::to_string(shift),
            utf16 + QByteArray("x\0\x3C\xD8z\0", 6)});
        cases.push_back({"UTF-16 odd end, shift " + std::to_string(shift), utf16 + "x"});
        cases.push_back({"UTF-16 CR LF at the edge, shift " + std::to_string(shift),
            utf16 + QByteArray("\r\0\n\0b\0\r\0", 8)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write("piece.txt", c.bytes);
        const std::string whole_failure = failure_text([&] { decode_file_bytes(c.bytes, path); });
        const std::string piecewise_failure = failure_text([&] { read_text_file(path); });
        EXPECT_EQ(piecewise_failure, whole_failure);
        // Handed over a line-ending piece at a time, the text is the same.
        QString pieces;
        EXPECT_EQ(failure_text([&] { pieces = joined_pieces(path); }), whole_failure);
        if (whole_failure.empty() && piecewise_failure.empty()) {
            const QString whole = decode_file_bytes(c.bytes, path);
            EXPECT_EQ(read_text_file(path), whole);
            EXPECT_EQ(pieces, whole);
            // So is the form it had, line end by line end, in the encoding
            // the reading settled on (a second guess, where the first failed).
            TextForm whole_form;
            TextForm file_form;
            EXPECT_EQ(read_text_file(path, &file_form), whole);
            decode_text(c.bytes, file_form.encoding, path, &whole_form);
            EXPECT_EQ(file_form, whole_form);
        }
    }
}

// Our UTF-8 check stands in for iconv's on the common path: both must agree
// on what is valid and where a fault lies.
TEST(Decoding, Utf8CheckAgreesWithIconv)
{
    const std::string pieces[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAC", "\xED\x9F\xBF", "\xEE\x80\x80",
        "\xF4\x8F\xBF\xBF", "\xC2", "\xE2\x82", "\xF0\x9F\x8E", "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\x80",
        "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", std::string(1, '\0')};
    std::mt19937 random(20240611);
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    ASSERT_NE(cd, iconv_t(-1));
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int count = 1 + int(random() % 6);
        for (int k = 0; k < count; ++k) {
            bytes += pieces[random() % std::size(pieces)];
        }
        if (random() % 4 == 0 && !bytes.empty())
            bytes.resize(random() % bytes.size()); // cut anywhere

        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 4 + 8, '\0');
        char* in = bytes.data();
        size_t in_left = bytes.size();
        char* out_ptr = out.data();
        size_t out_left = out.size();
        const size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
        const int error = result == size_t(-1) ? errno : 0;

        const Utf8Scan scan = scan_utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        SCOPED_TRACE(QByteArray::fromStdString(bytes).toHex(' ').toStdString());
        if (error == 0) {
            EXPECT_EQ(scan.valid_end, qsizetype(bytes.size()));
        } else {
            ASSERT_TRUE(error == EILSEQ || error == EINVAL);
            EXPECT_EQ(scan.valid_end, qsizetype(in - bytes.data()));
            // iconv calls a cut-off start that could never complete (E0 80)
            // incomplete too; we call it invalid. Both refuse the text.
            if (scan.incomplete_tail) {
                EXPECT_EQ(error, EINVAL);
            }
        }
    }
    iconv_close(cd);
}

// -------------------------------------------------------------- file errors

TEST_F(TextFile, FileErrorsNameTheFileAndTheSystemsReason)
{
    const QString missing = dir_.filePath("missing.edl");
    const std::string shown_missing = QDir::toNativeSeparators(missing).toStdString();
    EXPECT_EQ(failure_text([&] { detect_file_encoding(missing); }),
              "Cannot open \"" + shown_missing + "\": No such file or directory");
    EXPECT_EQ(failure_text([&] { read_text_file(missing); }),
              "Cannot open \"" + shown_missing + "\": No such file or directory");

    const QString folder = dir_.path();
    const std::string shown_folder = QDir::toNativeSeparators(folder).toStdString();
    EXPECT_EQ(failure_text([&] { detect_file_encoding(folder); }), "Cannot open \"" + shown_folder + "\": Is a directory");
    EXPECT_EQ(failure_text([&] { read_text_file(folder); }), "Cannot open \"" + shown_folder + "\": Is a directory");

    // A device never ends; reading it would hang and fill memory.
    if (QFileInfo::exists("/dev/zero")) {
        EXPECT_EQ(failure_text([&] { read_text_file("/dev/zero"); }),
                  "Cannot open \"/dev/zero\": it is a device, not a file");
        EXPECT_EQ(failure_text([&] { detect_file_encoding("/dev/zero"); }),
                  "Cannot open \"/dev/zero\": it is a device, not a file");
    }
}

TEST_F(TextFile, ANameThatIsNotUtf8OpensTheFileItNames)
{
    // "café.edl" in Latin-1: its name holds the byte E9, which is no UTF-8.
    const QByteArray native = QFile::encodeName(dir_.path()) + "/caf\xE9.edl";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "TITLE: X\r\n", 10), 10);
    ::close(fd);
    // A neighbour whose name is that byte decoded: it must not be the one read.
    write("caf\u00E9.edl", "TITLE: WRONG FILE\n");

    const QString path = path_from_native(native);
    EXPECT_EQ(read_text_file(path), QStringLiteral("TITLE: X\n"));
    EXPECT_EQ(detect_file_encoding(path), QStringLiteral("ASCII"));

    // A failure names the file as it was given, stray byte and all.
    const QString missing = path_from_native(QFile::encodeName(dir_.path()) + "/gone\xE9.edl");
    EXPECT_EQ(failure_text([&] { read_text_file(missing); }),
              ("Cannot open \"" + missing + "\": No such file or directory").toStdString());
}

TEST_F(TextFile, UnreadableFileFails)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its permissions";
    const QString path = write("locked.edl", "TITLE: x\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    const std::string expected
        = "Cannot open \"" + QDir::toNativeSeparators(path).toStdString() + "\": Permission denied";
    EXPECT_EQ(failure_text([&] { detect_file_encoding(path); }), expected);
    EXPECT_EQ(failure_text([&] { read_text_file(path); }), expected);
}
