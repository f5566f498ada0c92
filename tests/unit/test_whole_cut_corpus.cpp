// The whole-cut conform on every real EDL of the corpus folder, held to the
// property the fuzz target checks (fuzz/whole_cut_properties.h): the output
// is the input with the marker line after the header (byte for byte, in its
// own encoding and line ends, when nothing is updated; compared as decoded
// text otherwise), except that each updated event's event line and name comment
// carry the new reel and clip name, the reel growing into the spaces behind
// it before the fields after it move, and nothing else of those lines
// changes. With a bin that holds no newer version of anything no line
// changes; with one that holds a newer version of every versioned clip, the
// output read whole again gives every event as written. Skipped when the
// build names no corpus folder.

#include "fuzz/whole_cut_properties.h"

#include "common/text_rules.h"
#include "files/edl_reader.h"
#include "files/text_file.h"
#include "tests/support/file_bytes.h"
#include "versioning/clip_names.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

QStringList corpus_edls()
{
    const QString root = QString::fromUtf8(KESTRIN_CORPUS_DIR);
    QStringList files;
    if (root.isEmpty())
        return files;
    QDirIterator it(QDir(root).filePath(u"edl"_s), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

/// A bin of one clip per base name of the events: the version of the
/// event with the lowest number (so that no event finds a newer one), or a
/// version above the highest (so that every versioned event does), its
/// tape empty for half of them (the name is the reel) and short for the
/// others: reels narrower and wider than the events' own.
BinIndex bin_of(const std::vector<EdlClip>& events, bool newer)
{
    struct Pick {
        QString name;
        VersionNumber number;
    };
    std::map<QString, Pick> picks; // lower-cased base name
    for (const EdlClip& event : events) {
        if (event.clip_name.isEmpty())
            continue;
        const QString key = unicode_lower(get_base_name(event.clip_name));
        VersionNumber number = extract_version_number(event.clip_name);
        const auto it = picks.find(key);
        if (it == picks.end())
            picks.emplace(key, Pick{event.clip_name, std::move(number)});
        else if (newer ? number > it->second.number : number < it->second.number)
            it->second = Pick{event.clip_name, std::move(number)};
    }
    BinIndex bin;
    int serial = 0;
    for (const auto& [key, pick] : picks) {
        BinClip clip{pick.name, {}};
        if (newer) {
            // A greater number: the greatest one's digits with a 1 behind.
            const std::string digits = pick.number.is_zero() ? std::string() : pick.number.to_string();
            clip.name = get_base_name(pick.name) + u"_v"_s + QString::fromStdString(digits) + u"1"_s;
            if (unicode_lower(get_base_name(clip.name)) != key)
                continue;
            if (++serial % 2 == 0)
                clip.tape = u"T"_s + QString::number(serial);
        }
        bin.append(key, clip);
    }
    return bin;
}

MatchTables matched(const EdlDocument& document, const BinIndex& bin)
{
    std::optional<MatchTables> tables = perform_matching(document.events, bin);
    return tables ? std::move(*tables) : MatchTables{};
}

} // namespace

TEST(WholeCutCorpus, EveryEdlReadsWholeAndWritesBackAsItWas)
{
    const QStringList files = corpus_edls();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus folder (KESTRIN_CORPUS_DIR)";
    std::size_t events = 0;
    std::size_t not_lf = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TextForm form;
        const QString text = read_text_file(file, &form);
        not_lf += form.line_ends.empty() ? 0 : 1;
        const EdlDocument document = parse_whole_cut_edl_text(text);
        try {
            fuzz::check_whole_cut_layout(document);
            fuzz::check_whole_cut_unchanged(document);
            fuzz::check_whole_cut_bytes_unchanged(kestrin::test::read_bytes(file),
                                                  parse_whole_cut_edl_text(text, form));
            // Matched, but to versions no newer than the events' own.
            const std::size_t updated
                = fuzz::check_in_place_update(document, matched(document, bin_of(document.events, false)), ExportOptions{});
            EXPECT_EQ(updated, 0u);
        } catch (const fuzz::PropertyViolation& violation) {
            ADD_FAILURE() << violation.what();
        }
        events += document.events.size();
    }
    // The default reading takes about 7,000 events of the corpus; the whole
    // one every event line.
    EXPECT_GT(events, 14000u);
    // Of them, files with CR LF and CR line ends.
    EXPECT_GT(not_lf, 20u);
}

TEST(WholeCutCorpus, NewerVersionsChangeOnlyTheReelsAndNamesOfUpdatedEvents)
{
    const QStringList files = corpus_edls();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus folder (KESTRIN_CORPUS_DIR)";
    std::size_t updated = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const EdlDocument document = parse_whole_cut_edl_text(read_text_file(file));
        const MatchTables tables = matched(document, bin_of(document.events, true));
        for (const bool downgrades : {false, true}) {
            try {
                updated += fuzz::check_in_place_update(document, tables, ExportOptions{false, downgrades});
            } catch (const fuzz::PropertyViolation& violation) {
                ADD_FAILURE() << violation.what();
            }
        }
    }
    EXPECT_GT(updated, 20000u) << "nearly every event, under both settings";
}

TEST(WholeCutCorpus, EdlsWithSourceFrameCountsReadWhole)
{
    // Production-tracking systems give the source in and out as frame
    // counts ("1009 1064"): the default reading passes these lines over and
    // counts them; the whole reading takes each of them, frames as written.
    const QStringList files = corpus_edls().filter(u"/jrun_demo_"_s);
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus folder (KESTRIN_CORPUS_DIR)";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString text = read_text_file(file);
        const EdlDocument standard = parse_edl_text(text);
        const EdlDocument whole = parse_whole_cut_edl_text(text);
        EXPECT_TRUE(standard.events.empty());
        ASSERT_GT(whole.events.size(), 0u);
        EXPECT_EQ(standard.passed_over.total(), whole.events.size());
        EXPECT_EQ(whole.passed_over.total(), 0u);
        for (const EdlClip& event : whole.events) {
            EXPECT_FALSE(event.src_in.toString().contains(u':')) << event.src_in.toStdString();
            EXPECT_TRUE(event.rec_out.toString().contains(u':')) << event.rec_out.toStdString();
            EXPECT_TRUE(event.clip_name.endsWith(u".mov"_s)) << event.clip_name.toStdString();
        }
    }
}
