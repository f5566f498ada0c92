// The conform routine's own rules: an export never replaces either input,
// whatever path leads to it; the question over an existing output names the
// file a link leads to; the words after an export that kept reels or names;
// every read guesses the encoding again when the first guess fails; and a
// step that runs out of memory names itself and its file.

#include "conform/conform.h"

#include "common/native_path.h"
#include "files/edl_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::is_link;
using kestrin::test::read_bytes;
using kestrin::test::write_bytes;

namespace {

const QByteArray CUT = "TITLE: CUT\n"
                       "001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                       "* FROM CLIP NAME: shot_v001\n";
const QByteArray BIN = "Name\tTape\nshot_v002\tT2\n";
const QByteArray PREVIOUS = "an earlier export\n";

/// Answers an export's questions as a test says, and records the question
/// over an existing output.
class ScriptedQuestions : public ExportQuestions {
public:
    QString folder;
    bool replace = true;
    std::function<void()> while_asked; ///< runs while the question is open
    std::optional<ExistingOutput> asked;

    void match() override { ADD_FAILURE() << "matching should have run"; }
    std::optional<QString> output_folder(const QString&) override { return folder; }
    bool replace_existing(const ExistingOutput& existing) override
    {
        asked = existing;
        if (while_asked)
            while_asked();
        return replace;
    }
    QString how_to_read_whole() const override { return {}; }
};

/// The outcome of an export, or the ConformError it ended with.
struct Result {
    std::optional<ExportOutcome> outcome;
    std::optional<ConformError> error;
};

class ExportSafety : public ::testing::Test {
protected:
    /// A fresh folder with the EDL, the bin and an empty "out" folder.
    void fresh()
    {
        dir.emplace();
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(QDir(dir->path()).mkdir(u"out"_s));
        write_bytes(edl(), CUT);
        write_bytes(path(u"bin.txt"_s), BIN);
        bin_file = path(u"bin.txt"_s);
        questions = ScriptedQuestions();
    }

    void SetUp() override { fresh(); }

    QString path(const QString& name) const { return dir->filePath(name); }
    QString edl() const { return path(u"cut.edl"_s); }
    QString output() const { return path(u"out/cut_matched.edl"_s); }

    Result run_export()
    {
        ConformRequest request;
        request.edl_file = edl();
        request.bin_file = bin_file;
        const PreparedConform prepared = prepare_conform(request);
        const ExportInputs inputs = request_inputs(request, prepared);
        questions.folder = path(u"out"_s);
        try {
            return Result{export_conform(inputs, questions), std::nullopt};
        } catch (const ConformError& error) {
            return Result{std::nullopt, error};
        }
    }

    QByteArray expected_export() const
    {
        ConformRequest request;
        request.edl_file = edl();
        request.bin_file = bin_file;
        return render_conform(request).bytes;
    }

    std::optional<QTemporaryDir> dir;
    QString bin_file;
    ScriptedQuestions questions;
};

} // namespace

TEST_F(ExportSafety, NeverReplacesAnInputWhateverLeadsToIt)
{
    struct Case {
        const char* name;
        std::function<void()> arrange; ///< makes the output path lead to an input
        bool bin;                      ///< the input met is the bin (else the EDL)
        /// The question was asked: only when what stood there was no input
        /// yet (a question whose OK is then refused promises too much).
        bool asked;
    };
    const Case cases[] = {
        {"symbolic link to the EDL",
         [&] { ASSERT_EQ(::symlink("../cut.edl", native_path(output()).constData()), 0); }, false, false},
        {"chain of links to the bin",
         [&] {
             ASSERT_EQ(::symlink(native_path(path(u"bin.txt"_s)).constData(), native_path(path(u"hop"_s)).constData()), 0);
             ASSERT_EQ(::symlink("../hop", native_path(output()).constData()), 0);
         },
         true, false},
        {"hard link to the EDL", [&] { ASSERT_EQ(::link(native_path(edl()).constData(), native_path(output()).constData()), 0); },
         false, false},
        {"the bin itself, named through ..",
         [&] {
             write_bytes(output(), BIN);
             ASSERT_TRUE(QDir(dir->path()).mkdir(u"sub"_s));
             bin_file = path(u"sub/../out/cut_matched.edl"_s);
         },
         true, false},
        {"a link made while the question was open",
         [&] {
             write_bytes(output(), PREVIOUS);
             questions.while_asked = [&] {
                 QFile::remove(output());
                 ASSERT_EQ(::link(native_path(edl()).constData(), native_path(output()).constData()), 0);
             };
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        const bool was_link = is_link(output());
        const QStringList before = QDir(path(u"out"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Result result = run_export();
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->stage(), ConformError::Stage::writing);
        const QString input = c.bin ? bin_file : edl();
        const QString expected = u"Error generating EDL: Cannot write \"%1\": that would replace the input %2 \"%3\""_s.arg(
            output(), c.bin ? u"bin file"_s : u"EDL"_s, input);
        EXPECT_EQ(result.error->message(), expected);
        EXPECT_EQ(questions.asked.has_value(), c.asked);

        EXPECT_EQ(read_bytes(edl()), CUT);
        EXPECT_EQ(read_bytes(bin_file), BIN);
        EXPECT_EQ(is_link(output()), was_link);
        EXPECT_EQ(QDir(path(u"out"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << "no temporary file is left";
    }
}

TEST_F(ExportSafety, TheQuestionNamesTheFileALinkLeadsTo)
{
    const QString link_line = u"It is a link to %1, which will be replaced.\n"_s;
    struct Case {
        const char* name;
        QByteArray link;      ///< what the output path links to; empty: a plain file
        QString line;         ///< the line about the link; "%1" is the temporary folder's real path
        bool replace;
        QString written;      ///< where the export lands, in the temporary folder; empty: nowhere
    };
    const Case cases[] = {
        {"plain file", {}, {}, true, u"out/cut_matched.edl"_s},
        {"link to another file", "other.edl", link_line.arg(u"%1/out/other.edl"_s), true, u"out/other.edl"_s},
        {"link declined", "other.edl", link_line.arg(u"%1/out/other.edl"_s), false, {}},
        {"dangling link", "../elsewhere/../new.edl",
         u"It is a link to %1/new.edl, which does not exist yet and will be created.\n"_s, true, u"new.edl"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(QDir(dir->path()).mkdir(u"elsewhere"_s));
        if (c.link.isEmpty()) {
            write_bytes(output(), PREVIOUS);
        } else {
            write_bytes(path(u"out/other.edl"_s), PREVIOUS);
            ASSERT_EQ(::symlink(c.link.constData(), native_path(output()).constData()), 0);
        }
        questions.replace = c.replace;

        const Result result = run_export();
        ASSERT_FALSE(result.error.has_value()) << result.error->message().toStdString();
        ASSERT_TRUE(questions.asked.has_value());
        const QString line = c.line.isEmpty() ? QString() : c.line.arg(QFileInfo(dir->path()).canonicalFilePath());
        EXPECT_EQ(overwrite_question(*questions.asked),
                  u"The file cut_matched.edl already exists.\n"_s + line + u"\nDo you want to overwrite it?"_s);
        EXPECT_EQ(result.outcome->written, c.replace);
        if (c.replace) {
            EXPECT_EQ(read_bytes(path(c.written)), expected_export());
            EXPECT_EQ(is_link(output()), !c.link.isEmpty()) << "the link stays a link";
        } else {
            EXPECT_EQ(read_bytes(path(u"out/other.edl"_s)), PREVIOUS);
        }
        EXPECT_EQ(read_bytes(edl()), CUT);
    }
}

TEST_F(ExportSafety, ALinkThatLoopsFailsBeforeAnythingIsWritten)
{
    ASSERT_EQ(::symlink("cut_matched.edl", native_path(output()).constData()), 0);
    const Result result = run_export();
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->stage(), ConformError::Stage::writing);
    EXPECT_TRUE(result.error->message().startsWith(u"Error generating EDL: Cannot follow the link"_s))
        << result.error->message().toStdString();
    EXPECT_TRUE(is_link(output()));
}

TEST_F(ExportSafety, OnlyARegularFileIsReplaced)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString what; ///< the end of the message; "%1" is the output path
    };
    const Case cases[] = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(native_path(output()).constData(), 0644), 0); },
         u"Cannot write \"%1\": it is a named pipe, not a regular file"_s},
        {"link to a device", [&] { ASSERT_EQ(::symlink("/dev/null", native_path(output()).constData()), 0); },
         u"Cannot write \"/dev/null\" (through the link \"%1\"): it is a device, not a regular file"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        struct stat before {};
        ASSERT_EQ(::stat(native_path(output()).constData(), &before), 0);

        const Result result = run_export();
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->message().toStdString(), (u"Error generating EDL: "_s + c.what.arg(output())).toStdString());
        EXPECT_FALSE(questions.asked.has_value()) << "nothing to ask: it is refused whatever the answer";
        struct stat after {};
        ASSERT_EQ(::stat(native_path(output()).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(read_bytes(edl()), CUT);
    }
}

namespace {

/// A child process that repeats @p step until it is stopped; the parent's
/// object stops it.
class Meddler {
public:
    explicit Meddler(void (*step)(const char* a, const char* b, const char* at), QByteArray a, QByteArray b,
                     QByteArray at)
        : a_(std::move(a)), b_(std::move(b)), at_(std::move(at))
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;)
                step(a_.constData(), b_.constData(), at_.constData());
        }
    }
    ~Meddler()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    QByteArray a_, b_, at_;
    pid_t pid_ = -1;
};

/// Points the link @p at to @p a, then to @p b, each in one step (a new link
/// renamed over the old), so that a reader always finds one of the two. The
/// first stays a moment, about as long as an export takes; the second only
/// a few system calls: an export that found the first then often meets the
/// second when it writes.
void repoint(const char* a, const char* b, const char* at)
{
    const std::string fresh = std::string(at) + ".new";
    for (const char* target : {a, b}) {
        ::unlink(fresh.c_str());
        if (::symlink(target, fresh.c_str()) == 0)
            ::rename(fresh.c_str(), at);
        if (target == a)
            ::usleep(useconds_t(std::rand() % 300));
    }
}

} // namespace

TEST_F(ExportSafety, AnInputSurvivesALinkRepointedWhileTheExportRuns)
{
    // With leave to replace, as --force gives it: whichever file the link
    // leads to when the export looks, the export writes that file or
    // refuses, and the input is never the file replaced.
    write_bytes(path(u"out/other.edl"_s), PREVIOUS);
    ASSERT_EQ(::symlink("other.edl", native_path(output()).constData()), 0);
    const Meddler meddler(repoint, "other.edl", "../cut.edl", native_path(output()));
    ASSERT_TRUE(meddler.running());

    for (const EdlReading reading : {EdlReading::standard, EdlReading::whole_cut}) {
        ConformRequest request;
        request.edl_file = edl();
        request.bin_file = bin_file;
        request.output_dir = path(u"out"_s);
        request.replace_existing = true;
        request.edl_reading = reading;
        const PreparedConform prepared = prepare_conform(request);
        int written = 0;
        for (int round = 0; round < 200; ++round) {
            try {
                written += conform_files(request, prepared).written ? 1 : 0;
            } catch (const ConformError& error) {
                if (!error.message().contains(u"that would replace the input EDL"_s)
                    && !error.message().contains(u"another file took its place"_s)
                    && !error.message().contains(u"No such file or directory"_s)) {
                    ADD_FAILURE() << error.message().toStdString();
                }
            }
            ASSERT_EQ(read_bytes(edl()), CUT) << "round " << round;
        }
        EXPECT_GT(written, 0);
    }
}

TEST_F(ExportSafety, OfTwoExportsWithoutLeaveToReplaceOneWins)
{
    // Two conforms of one cut with two bins, at the same time, into one
    // folder: one writes, the other fails as over a file that was there,
    // and the file holds the winner's export whole.
    const QString other_bin = path(u"bin2.txt"_s);
    write_bytes(other_bin, "Name\tTape\nshot_v003\tT3\n");
    ConformRequest mine;
    mine.edl_file = edl();
    mine.bin_file = bin_file;
    mine.output_dir = path(u"out"_s);
    ConformRequest theirs = mine;
    theirs.bin_file = other_bin;
    const QByteArray mine_bytes = render_conform(mine).bytes;
    const QByteArray theirs_bytes = render_conform(theirs).bytes;
    const PreparedConform mine_prepared = prepare_conform(mine);
    const PreparedConform theirs_prepared = prepare_conform(theirs);

    for (int round = 0; round < 40; ++round) {
        QFile::remove(output());
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char byte = 0;
            ::close(go[1]);
            static_cast<void>(::read(go[0], &byte, 1));
            int code = 2;
            try {
                code = conform_files(theirs, theirs_prepared).written ? 0 : 2;
            } catch (const ConformError& error) {
                code = error.message() == u"The file cut_matched.edl already exists."_s ? 1 : 3;
            }
            ::_exit(code);
        }
        ::close(go[0]);
        ::close(go[1]); // both start now
        std::optional<QString> my_failure;
        try {
            conform_files(mine, mine_prepared);
        } catch (const ConformError& error) {
            my_failure = error.message();
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int their_code = WEXITSTATUS(status);
        ASSERT_TRUE(their_code == 0 || their_code == 1) << "round " << round << ": the other export ended with "
                                                        << their_code;
        if (my_failure) {
            EXPECT_EQ(*my_failure, u"The file cut_matched.edl already exists."_s);
        }
        EXPECT_EQ(my_failure.has_value(), their_code == 0) << "round " << round << ": exactly one export writes";
        EXPECT_EQ(read_bytes(output()), their_code == 0 ? theirs_bytes : mine_bytes) << "round " << round;
        EXPECT_EQ(QDir(path(u"out"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"cut_matched.edl"_s});
    }
}

TEST(ExportNotice, SaysHowManyEventsKeptTheirOwnTexts)
{
    const QString reel_one = u"1 event kept its own reel: the reel the bin gives for it cannot stand in an EDL "
                             u"event line (it is empty, holds a space or other whitespace, a control or invisible "
                             u"character, or begins with \"AX\")."_s;
    const QString reels_three = u"3 events kept their own reels: the reels the bin gives for them cannot stand in "
                                u"an EDL event line (they are empty, hold a space or other whitespace, a control "
                                u"or invisible character, or begin with \"AX\")."_s;
    const QString name_one = u"1 event kept its own clip name and reel: the bin's clip name would break the "
                             u"EDL's lines (it is empty, holds a line break, or holds a character that cannot be "
                             u"written)."_s;
    const QString names_two = u"2 events kept their own clip names and reels: the bin's clip names would break "
                              u"the EDL's lines (they are empty, hold a line break, or hold a character that "
                              u"cannot be written)."_s;
    const struct {
        std::size_t reels;
        std::size_t names;
        QString notice;
    } cases[] = {
        {0, 0, {}},
        {1, 0, reel_one},
        {3, 0, reels_three},
        {0, 1, name_one},
        {3, 2, reels_three + u' ' + names_two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        ExportOutcome outcome{true, u"/cuts/cut_matched.edl"_s};
        outcome.counts.written = 7;
        outcome.counts.reels_kept = c.reels;
        outcome.counts.names_kept = c.names;
        EXPECT_EQ(export_notice(outcome), c.notice);
        EXPECT_FALSE(export_notice(outcome).contains(u'\n'));
        const QString written = u"/cuts/cut_matched.edl\n7 events written, 0 updated."_s;
        EXPECT_EQ(export_detail(outcome), c.notice.isEmpty() ? written : written + u'\n' + c.notice);
    }
}

TEST(ExportNotice, TheCountAndTheOutcomeAgree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString edl = dir.filePath(u"cut.edl"_s);
    const QString bin = dir.filePath(u"bin.txt"_s);
    write_bytes(edl, "001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                     "* FROM CLIP NAME: a_v001\n"
                     "002  R2 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                     "* FROM CLIP NAME: Interview Take 2_v001\n"
                     "003  R3 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                     "* FROM CLIP NAME: c_v001\n");
    // No tape column: each name is its reel, and one holds spaces.
    write_bytes(bin, "Name\na_v002\nInterview Take 2_v003\nc_v002\n");
    const ConformRequest request{edl, bin, {}, dir.path(), false, false};

    const RenderedConform rendered = render_conform(request);
    EXPECT_EQ(rendered.outcome.counts.written, 3u);
    EXPECT_EQ(rendered.outcome.counts.reels_kept, 1u);
    EXPECT_EQ(rendered.outcome.counts.names_kept, 0u);
    EXPECT_TRUE(rendered.bytes.contains("  2  R2 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                                        "* FROM CLIP NAME: Interview Take 2_v003\n"));

    const ExportOutcome outcome = conform_files(request);
    EXPECT_EQ(outcome.counts.reels_kept, 1u);
    EXPECT_EQ(read_bytes(outcome.output_path), rendered.bytes);
}

// ------------------------------------------------------------ out of memory

namespace {

/// Runs @p read in a child process whose address space is held to a little
/// more than it uses now, and gives back the message it failed with.
std::string failure_under_low_memory(const std::function<void()>& read)
{
    return kestrin::test::run_in_child([&] {
        if (!kestrin::test::limit_address_space(rlim_t(256) << 20))
            return std::string("cannot limit memory");
        try {
            read();
        } catch (const KestrinError& error) {
            return error.message().toStdString();
        } catch (const std::exception& error) {
            return std::string("other failure: ") + error.what();
        }
        return std::string("no failure");
    });
}

} // namespace

TEST(OutOfMemory, AReadThatRunsOutOfMemoryNamesTheFile)
{
    if (kestrin::test::UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A sparse file of 8 GB: its text needs far more memory than the limit.
    const QString edl = dir.filePath(u"huge.edl"_s);
    const QString bin = dir.filePath(u"huge.txt"_s);
    for (const QString& path : {edl, bin}) {
        write_bytes(path, "TITLE: HUGE\n");
        if (::truncate(native_path(path).constData(), off_t(8) << 30) != 0)
            GTEST_SKIP() << "no sparse files here";
    }
    const std::string too_large = "\": the file is too large to read (out of memory)";
    EXPECT_EQ(failure_under_low_memory([&] { read_edl(edl); }),
              "Error parsing EDL file: Cannot read \"" + edl.toStdString() + too_large);
    EXPECT_EQ(failure_under_low_memory([&] { read_bin(bin); }),
              "Error parsing bin file: Cannot read \"" + bin.toStdString() + too_large);
}

TEST(OutOfMemory, AWholeCutReadNamesTheEdl)
{
    if (kestrin::test::UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString edl = dir.filePath(u"huge.edl"_s);
    write_bytes(edl, "TITLE: HUGE\n");
    if (::truncate(native_path(edl).constData(), off_t(8) << 30) != 0)
        GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(failure_under_low_memory([&] { read_edl(edl, EdlReading::whole_cut); }),
              "Error parsing EDL file: Cannot read \"" + edl.toStdString()
                  + "\": the file is too large to read (out of memory)");
}

namespace {

/// A cut of @p count events, each of its own clip in version 1, and a bin
/// that holds each in version 2.
void write_cut_and_bin(const QString& edl, const QString& bin, int count)
{
    QByteArray cut = "TITLE: CUT\nFCM: NON-DROP FRAME\n";
    QByteArray table = "Name\tTape\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray number = QByteArray::number(i);
        cut += number.rightJustified(3, '0') + "  R" + number
            + " V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n* FROM CLIP NAME: shot" + number
            + "_v001\n";
        table += "shot" + number + "_v002\tT" + number + "\n";
    }
    write_bytes(edl, cut);
    write_bytes(bin, table);
}

} // namespace

// The steps after the reads, with memory that runs out for their large
// tables: the message says which step ran out, and of which files.
TEST(OutOfMemory, EachStepNamesItselfAndItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString edl = dir.filePath(u"cut.edl"_s);
    const QString bin = dir.filePath(u"bin.txt"_s);
    write_cut_and_bin(edl, bin, 300);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"out"_s));
    ConformRequest request;
    request.edl_file = edl;
    request.bin_file = bin;
    request.output_dir = dir.filePath(u"out"_s);
    request.replace_existing = true;
    // The whole cut's writer gathers its edits in one table; the default
    // export streams its lines and holds no table that could run out.
    request.edl_reading = EdlReading::whole_cut;
    const PreparedConform prepared = prepare_conform(request);
    ASSERT_EQ(prepared.tables.matched_clips.size(), 300u);

    const struct {
        const char* step;
        std::function<void()> run;
        QString message;
    } cases[] = {
        {"matching", [&] { match_files(prepared.document.events, prepared.bin, edl, bin); },
         u"Out of memory while matching \"%1\" with \"%2\""_s.arg(edl, bin)},
        {"writing the file", [&] { conform_files(request, prepared); },
         u"Error generating EDL: Out of memory while writing \"%1\""_s.arg(dir.filePath(u"out/cut_matched.edl"_s))},
        {"making the EDL for standard output", [&] { render_conform(request, prepared); },
         u"Error generating EDL: Out of memory while making the updated EDL of \"%1\""_s.arg(edl)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::optional<QString> message;
        bool other_failure = false;
        {
            const kestrin::test::LargeAllocationsFail no_large_blocks(4096);
            try {
                c.run();
            } catch (const ConformError& error) {
                message = error.message();
            } catch (...) {
                other_failure = true;
            }
        }
        EXPECT_FALSE(other_failure) << "something other than a ConformError";
        EXPECT_EQ(message, c.message);
        // With the memory there, the same step goes through.
        EXPECT_NO_THROW(c.run());
    }
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"cut_matched.edl"_s})
        << "the failed write left nothing behind";
}

// ------------------------------------------------ encodings guessed again

// A cut or bin whose first piece is plain ASCII and which holds a Latin-1
// name further on: every reading begins again in the encoding of the whole
// file, once, and reads each event and clip once.
TEST(SecondGuess, EveryReadStartsOverInTheEncodingOfTheWholeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // More than a piece of plain ASCII, so that the pieces before the name
    // have been parsed when it fails to decode.
    const int count = 3000;
    const QString edl = dir.filePath(u"cut.edl"_s);
    const QString bin = dir.filePath(u"bin.txt"_s);
    write_cut_and_bin(edl, bin, count);
    QByteArray cut = read_bytes(edl);
    QByteArray table = read_bytes(bin);
    ASSERT_GT(cut.size(), 300 * 1024);
    ASSERT_GT(table.size(), 30 * 1024);
    table += QByteArray("  ").repeated(150 * 1024) + "\n"; // past the first piece of the bin too
    cut += "* GENERATED BY KESTRIN\n"
           "999  R999 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
           "* FROM CLIP NAME: caf\xE9_v001\n";
    table += "caf\xE9_v002\tT\xE9\n";
    write_bytes(edl, cut);
    write_bytes(bin, table);
    const QString ale = dir.filePath(u"bin.ale"_s);
    write_bytes(ale, "Heading\nFIELD_DELIM\tTABS\n\nColumn\nName\tTape\n\nData\n" + table.mid(table.indexOf('\n') + 1));

    for (const EdlReading reading : {EdlReading::standard, EdlReading::whole_cut}) {
        SCOPED_TRACE(reading == EdlReading::standard ? "standard" : "whole cut");
        const EdlImport import = read_edl(edl, reading);
        ASSERT_EQ(import.document.events.size(), std::size_t(count + 1));
        EXPECT_EQ(import.document.events.front().clip_name, u"shot1_v001"_s);
        EXPECT_EQ(import.document.events.back().clip_name, u"caf\u00E9_v001"_s);
        EXPECT_TRUE(import.generated);
        EXPECT_EQ(import.document.title, u"CUT"_s);
    }
    for (const QString& path : {bin, ale}) {
        SCOPED_TRACE(path.toStdString());
        const BinIndex index = read_bin(path);
        EXPECT_EQ(index.clip_count(), std::size_t(count + 1));
        const std::vector<BinClip>* cafe = index.find(u"caf\u00E9"_s);
        ASSERT_NE(cafe, nullptr);
        EXPECT_EQ(*cafe, (std::vector<BinClip>{{u"caf\u00E9_v002"_s, u"T\u00E9"_s}}));
    }

    // The whole conform: the accented clip is updated, written in UTF-8.
    ConformRequest request;
    request.edl_file = edl;
    request.bin_file = bin;
    request.allow_generated = true;
    const RenderedConform rendered = render_conform(request);
    EXPECT_EQ(rendered.outcome.counts.written, std::size_t(count + 1));
    EXPECT_TRUE(rendered.bytes.endsWith("* FROM CLIP NAME: caf\xC3\xA9_v002\n\n")) << rendered.bytes.right(200).toStdString();
}
