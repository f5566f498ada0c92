#include "versioning/matching.h"
#include "tests/support/decisions.h"

#include "common/text_rules.h"
#include "tests/support/conform_inputs.h"
#include "versioning/clip_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::bin;
using kestrin::test::event;
using kestrin::test::NamedClip;
using kestrin::test::utf8;

namespace {

using kestrin::test::counts_of;

enum class Filed { matched, downgrade, unmatched };

std::ostream& operator<<(std::ostream& out, Filed filed)
{
    return out << (filed == Filed::matched ? "matched" : filed == Filed::downgrade ? "downgrade" : "unmatched");
}

/// Where one event was filed, and with which bin clip name.
std::pair<Filed, std::string> filing(const MatchTables& tables, std::size_t index)
{
    if (const auto it = tables.matched_clips.find(index); it != tables.matched_clips.end())
        return {Filed::matched, utf8(it->second.name)};
    if (const auto it = tables.downgrade_clips.find(index); it != tables.downgrade_clips.end())
        return {Filed::downgrade, utf8(it->second.name)};
    return {Filed::unmatched, ""};
}

MatchTables match(const std::vector<EdlClip>& events, const BinIndex& bin_clips)
{
    std::optional<MatchTables> tables = perform_matching(events, bin_clips);
    EXPECT_TRUE(tables.has_value());
    return tables.value_or(MatchTables{});
}

} // namespace

TEST(Matching, GuardReturnsNothingWhenEitherListIsEmpty)
{
    EXPECT_FALSE(perform_matching({}, bin({{u"shot_v1"}})).has_value());
    EXPECT_FALSE(perform_matching({event(u"shot_v1")}, BinIndex{}).has_value());
    EXPECT_FALSE(perform_matching({}, BinIndex{}).has_value());
}

TEST(Matching, FilesEachEventOnceInEventOrder)
{
    const std::vector<EdlClip> events = {event(u"shot_v3"), event(u"other_v1"), event(u""),
        event(u"shot_v9"), event(u"shot_v5")};
    const MatchTables tables = match(events, bin({{u"shot_v5"}}));
    EXPECT_EQ(filing(tables, 0), std::make_pair(Filed::matched, std::string("shot_v5")));
    EXPECT_EQ(filing(tables, 3), std::make_pair(Filed::downgrade, std::string("shot_v5")));
    EXPECT_EQ(filing(tables, 4), std::make_pair(Filed::matched, std::string("shot_v5")));
    EXPECT_EQ(tables.unmatched_clips, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(tables.matched_clips.size() + tables.downgrade_clips.size() + tables.unmatched_clips.size(),
        events.size());
}

TEST(Matching, ChoiceAndFiling)
{
    struct Case {
        const char* what;
        const char16_t* event;
        std::initializer_list<NamedClip> bin;
        Filed filed;
        const char* chosen;
    };
    const Case cases[] = {
        {"numbers, not text order", u"shot_v9", {{u"shot_v9"}, {u"shot_v10"}}, Filed::matched, "shot_v10"},
        {"numbers, other file order", u"shot_v9", {{u"shot_v10"}, {u"shot_v9"}}, Filed::matched, "shot_v10"},
        {"equal numbers: the first in file order", u"shot_v3", {{u"shot_v005"}, {u"shot_v5"}}, Filed::matched,
         "shot_v005"},
        {"newer event than the newest bin clip", u"shot_v7", {{u"shot_v5"}, {u"shot_v2"}}, Filed::downgrade,
         "shot_v5"},
        {"equal numbers, different texts", u"shot_v014", {{u"shot_v14"}}, Filed::matched, "shot_v14"},
        {"event without a version", u"shot", {{u"shot_v2"}}, Filed::matched, "shot_v2"},
        {"bin clip without a version", u"shot_v3", {{u"shot"}}, Filed::downgrade, "shot"},
        {"keys ignore case, the bin's name is kept", u"SHOT_V3", {{u"shot_v4"}}, Filed::matched, "shot_v4"},
        {"frame suffix", u"p26451_sc002_0030_v014.0000", {{u"p26451_sc002_0030_v014"}}, Filed::matched,
         "p26451_sc002_0030_v014"},
        {"empty base name", u"v12", {{u"V3"}, {u"V15"}}, Filed::matched, "V15"},
        {"empty base name, older bin", u"v12", {{u"V3"}, {u"shot_v20"}}, Filed::downgrade, "V3"},
        // Both x_v2 with number 2: the tie takes the first, whose text V3 is older.
        {"number and text from different tokens", u"x_v2.v4", {{u"x_v2.v3"}, {u"x_v2.v4"}}, Filed::downgrade,
         "x_v2.v3"},
        {"no clip of the base name", u"shot_v1", {{u"other_v1"}}, Filed::unmatched, ""},
        {"empty clip name, even when the reel would match", u"", {{u"REEL"}}, Filed::unmatched, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MatchTables tables = match({event(c.event)}, bin(c.bin));
        EXPECT_EQ(filing(tables, 0), std::make_pair(c.filed, std::string(c.chosen)));
    }
}

TEST(Matching, TwoEventsOfOneClipShareItsBinClip)
{
    const MatchTables tables = match({event(u"shot_v1"), event(u"SHOT_V2.0000")},
        bin({{u"shot_v1"}, {u"shot_v3", u"TAPE3"}, {u"shot_v2"}}));
    ASSERT_EQ(tables.matched_clips.size(), 2u);
    EXPECT_EQ(tables.matched_clips.at(0), (BinClip{QStringLiteral("shot_v3"), QStringLiteral("TAPE3")}));
    EXPECT_EQ(tables.matched_clips.at(1), tables.matched_clips.at(0));
}

TEST(Matching, ExactNameScanForKeysTheIndexLacks)
{
    // An index whose keys are not the base names of its clips: only the
    // exact-name scan can pair events with them.
    BinIndex index;
    index.append(QStringLiteral("first"), BinClip{QStringLiteral("Take_A.0000"), QStringLiteral("T1")});
    index.append(QStringLiteral("second"), BinClip{QStringLiteral("Shot_V3"), QStringLiteral("T2")});
    index.append(QStringLiteral("second"), BinClip{QStringLiteral("shot_v4"), QStringLiteral("T3")});
    index.append(QStringLiteral("third"), BinClip{QStringLiteral("shot_v3..."), QStringLiteral("T4")});
    index.append(QStringLiteral("shot"), BinClip{QStringLiteral("shot_v1"), QStringLiteral("T5")});

    const std::vector<EdlClip> events = {
        event(u"take_a"),      // no key "take_a"; its name equals Take_A.0000 normalised
        event(u"  SHOT_V3. "), // key "shot" is there, so its clip is chosen, not Shot_V3
        event(u"sh0t_v3"),     // no key, and no name equal to it
    };
    const MatchTables tables = match(events, index);
    EXPECT_EQ(filing(tables, 0), std::make_pair(Filed::matched, std::string("Take_A.0000")));
    EXPECT_EQ(filing(tables, 1), std::make_pair(Filed::downgrade, std::string("shot_v1")));
    EXPECT_EQ(filing(tables, 2), std::make_pair(Filed::unmatched, std::string()));

    // Without the "shot" key, the scan takes the first equal name in index
    // order (Shot_V3 before shot_v3...), and files it by version text.
    BinIndex without_key;
    for (const BinIndex::Entry& entry : index.entries())
        if (entry.key != u"shot")
            for (const BinClip& clip : entry.clips)
                without_key.append(entry.key, clip);
    const MatchTables scanned = match({event(u"SHOT_v3 "), event(u"shot_v003"), event(u"shot_v4")}, without_key);
    EXPECT_EQ(filing(scanned, 0), std::make_pair(Filed::matched, std::string("Shot_V3")));
    EXPECT_EQ(filing(scanned, 1), std::make_pair(Filed::unmatched, std::string()));
    EXPECT_EQ(filing(scanned, 2), std::make_pair(Filed::matched, std::string("shot_v4")));
}

// Lower-casing a base name alone can differ from lower-casing it inside the
// whole name: a final sigma before ".v3" is no final sigma in the name. The
// keys then differ, and only the exact-name scan pairs the two.
TEST(Matching, ExactNameScanWhereAKeyLowerCasesOtherwise)
{
    const MatchTables tables = match({event(u"A\u03A3.v3"), event(u"B\u03A3.v3")},
        bin({{u"B_v1"}, {u"A\u03C3.v3", u"T1"}, {u"a\u03C3.V3", u"T2"}}));
    EXPECT_EQ(filing(tables, 0), std::make_pair(Filed::matched, utf8(u"A\u03C3.v3")));
    EXPECT_EQ(filing(tables, 1), std::make_pair(Filed::unmatched, std::string()));
}

namespace {

/// The matching rule as a plain scan, one event at a time: the newest clip
/// of the event's key (the first of equal numbers), else the first clip in
/// index order whose normalised, lower-cased name is the event's.
std::pair<Filed, std::string> filing_by_scan(const EdlClip& event, const BinIndex& index)
{
    if (event.clip_name.isEmpty())
        return {Filed::unmatched, ""};
    const BinClip* chosen = nullptr;
    if (const auto* clips = index.find(unicode_lower(get_base_name(event.clip_name)))) {
        for (const BinClip& clip : *clips)
            if (chosen == nullptr || extract_version_number(clip.name) > extract_version_number(chosen->name))
                chosen = &clip;
    } else {
        const QString wanted = unicode_lower(normalize_clip_name(event.clip_name));
        for (const BinIndex::Entry& entry : index.entries())
            for (const BinClip& clip : entry.clips)
                if (chosen == nullptr && unicode_lower(normalize_clip_name(clip.name)) == wanted)
                    chosen = &clip;
    }
    if (chosen == nullptr)
        return {Filed::unmatched, ""};
    const bool older = compare_versions(split_clip_name(event.clip_name).version_digits,
                                        split_clip_name(chosen->name).version_digits) > 0;
    return {older ? Filed::downgrade : Filed::matched, utf8(chosen->name)};
}

EdlClip named(const QString& clip_name)
{
    EdlClip clip = event(u"");
    clip.clip_name = clip_name;
    return clip;
}

} // namespace

// Matching builds the exact-name lookup on the first event whose key the
// index lacks: long lists, with that first event early, late or never, file
// every event as the plain scan does.
TEST(Matching, LongListsFileEveryEventAsAScanWould)
{
    // Keys that are not the clips' base names, as in a hand-made index,
    // leave events to the exact-name lookup, some of them in vain.
    BinIndex index;
    for (int i = 0; i < 60; ++i) {
        const QString shot = QStringLiteral("sh%1").arg(i);
        index.append(shot, BinClip{shot + QStringLiteral("_v%1").arg(i % 7), {}});
        index.append(shot, BinClip{shot + QStringLiteral("_v%1").arg(i % 5 + 1), {}});
        index.append(QStringLiteral("other%1").arg(i), BinClip{QStringLiteral("Take%1_v2").arg(i), {}});
        index.append(QStringLiteral("other%1").arg(i), BinClip{QStringLiteral("TAKE%1_V2.").arg(i), {}});
    }
    const auto hit = [](int i) { return named(QStringLiteral("SH%1_v3").arg(i % 60)); };
    std::vector<EdlClip> tail;
    for (int i = 0; i < 240; ++i) {
        switch (i % 6) {
        case 0: tail.push_back(hit(i)); break;
        case 1: tail.push_back(named(QStringLiteral("take%1_v2").arg(i % 60))); break;
        case 2: tail.push_back(named(QStringLiteral("lost%1_v1").arg(i))); break;
        case 3: tail.push_back(event(u"")); break;
        case 4: tail.push_back(named(QStringLiteral("sh%1_v9.0000").arg(i % 60))); break;
        default: tail.push_back(named(QStringLiteral("Take%1_V2").arg(i % 60))); break;
        }
    }
    for (const int before : {0, 1, 7, 8, 9, 30, -1}) {
        SCOPED_TRACE(before);
        std::vector<EdlClip> events;
        for (int i = 0; i < (before < 0 ? 300 : before); ++i)
            events.push_back(hit(i));
        if (before >= 0)
            events.insert(events.end(), tail.begin(), tail.end());
        const MatchTables tables = match(events, index);
        EXPECT_EQ(tables.matched_clips.size() + tables.downgrade_clips.size() + tables.unmatched_clips.size(),
                  events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            ASSERT_EQ(filing(tables, i), filing_by_scan(events[i], index)) << "event " << i;
    }
}

// A match table keeps its entries in order of event index however they
// come, with the lookups of a map.
TEST(Matching, EventClipTableKeepsIndexOrder)
{
    EventClipTable table;
    table[4] = BinClip{u"d_v1"_s, {}};
    table[1] = BinClip{u"a_v1"_s, {}};
    EXPECT_TRUE(table.emplace(9, BinClip{u"z_v1"_s, u"T"_s}).second);
    EXPECT_TRUE(table.emplace(2, BinClip{u"b_v1"_s, {}}).second);
    EXPECT_FALSE(table.emplace(4, BinClip{u"other"_s, {}}).second) << "an index has one entry";
    std::vector<std::size_t> order;
    for (const auto& [index, clip] : table)
        order.push_back(index);
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 4, 9}));
    EXPECT_EQ(table.at(4).name, u"d_v1");
    EXPECT_EQ(table.find(9)->second.tape, u"T");
    EXPECT_EQ(table.find(3), table.end());
    EXPECT_EQ(table.count(2), 1u);
    EXPECT_FALSE(table.contains(0));
    EXPECT_THROW(static_cast<void>(table.at(5)), std::out_of_range);
    table[2].tape = u"T2"_s;
    EXPECT_EQ(table.at(2), (BinClip{u"b_v1"_s, u"T2"_s}));
}

TEST(ExportDecision, WholeRule)
{
    // One event per kind of filing; the last one is in no table, as when the
    // tables come from a run over a shorter event list.
    std::vector<EdlClip> events = {
        event(u"shot_v5", u"R0"),  // 0 matched, same version
        event(u"upd_v2", u"R1"),   // 1 matched, newer bin version
        event(u"len_v014", u"R2"), // 2 matched, equal number but text V14, bin clip without tape
        event(u"old_v7", u"R3"),   // 3 downgrade
        event(u"bare_v2", u"R4"),  // 4 downgrade, bin clip without tape
        event(u"none_v1", u"R5"),  // 5 unmatched
    };
    const MatchTables tables = match(events,
        bin({{u"shot_v5", u"T5"}, {u"upd_v3", u"TU3"}, {u"len_v14"}, {u"old_v5", u"TO5"}, {u"bare_v1"}}));
    events.push_back(event(u"late_v1", u"R6")); // 6 in no table
    ASSERT_EQ(filing(tables, 0).first, Filed::matched);
    ASSERT_EQ(filing(tables, 2).first, Filed::matched);
    ASSERT_EQ(filing(tables, 4).first, Filed::downgrade);
    ASSERT_EQ(filing(tables, 5).first, Filed::unmatched);

    struct Row {
        std::size_t index;
        bool allow_downgrades;
        bool keep_unmatched;
        bool include;
        const char* name;
        const char* reel;
    };
    const Row rows[] = {
        // Matched, same version: written unchanged only when kept.
        {0, false, false, false, "shot_v5", "R0"},
        {0, false, true, true, "shot_v5", "R0"},
        {0, true, false, false, "shot_v5", "R0"},
        {0, true, true, true, "shot_v5", "R0"},
        // Matched, other version: always the bin clip, its tape as reel.
        {1, false, false, true, "upd_v3", "TU3"},
        {1, false, true, true, "upd_v3", "TU3"},
        {1, true, false, true, "upd_v3", "TU3"},
        {1, true, true, true, "upd_v3", "TU3"},
        // ... or its name when it has no tape.
        {2, false, false, true, "len_v14", "len_v14"},
        {2, false, true, true, "len_v14", "len_v14"},
        {2, true, false, true, "len_v14", "len_v14"},
        {2, true, true, true, "len_v14", "len_v14"},
        // Downgrade: the bin clip when allowed, else unchanged when kept.
        {3, false, false, false, "old_v7", "R3"},
        {3, false, true, true, "old_v7", "R3"},
        {3, true, false, true, "old_v5", "TO5"},
        {3, true, true, true, "old_v5", "TO5"},
        {4, false, false, false, "bare_v2", "R4"},
        {4, false, true, true, "bare_v2", "R4"},
        {4, true, false, true, "bare_v1", "bare_v1"},
        {4, true, true, true, "bare_v1", "bare_v1"},
        // Unmatched, and in no table: unchanged when kept.
        {5, false, false, false, "none_v1", "R5"},
        {5, false, true, true, "none_v1", "R5"},
        {5, true, false, false, "none_v1", "R5"},
        {5, true, true, true, "none_v1", "R5"},
        {6, false, false, false, "late_v1", "R6"},
        {6, false, true, true, "late_v1", "R6"},
        {6, true, false, false, "late_v1", "R6"},
        {6, true, true, true, "late_v1", "R6"},
    };
    std::size_t expected_count[2][2] = {};
    for (const Row& row : rows) {
        const ExportOptions options{row.keep_unmatched, row.allow_downgrades};
        SCOPED_TRACE("event " + std::to_string(row.index) + " allow_downgrades " + std::to_string(row.allow_downgrades)
            + " keep_unmatched_clips " + std::to_string(row.keep_unmatched));
        const ExportDecision decision = decide_export(events, row.index, tables, options);
        EXPECT_EQ(decision.include_clip, row.include);
        EXPECT_EQ(utf8(decision.clip_name_to_use), row.name);
        EXPECT_EQ(utf8(decision.reel_to_use), row.reel);
        expected_count[row.allow_downgrades][row.keep_unmatched] += row.include ? 1 : 0;
    }
    for (bool allow : {false, true})
        for (bool keep : {false, true})
            EXPECT_EQ(counts_of(events, tables, ExportOptions{keep, allow}).written, expected_count[allow][keep])
                << "allow_downgrades " << allow << " keep_unmatched_clips " << keep;
}

TEST(ExportDecision, Counts)
{
    // All events matched with the same version and both options off: nothing to write.
    const std::vector<EdlClip> same = {event(u"a_v1"), event(u"b_v2.0000"), event(u"C")};
    const MatchTables tables = match(same, bin({{u"a_v1"}, {u"b_v2"}, {u"c"}}));
    EXPECT_EQ(counts_of(same, tables, ExportOptions{false, false}).written, 0u);
    EXPECT_EQ(counts_of(same, tables, ExportOptions{false, true}).written, 0u);
    EXPECT_EQ(counts_of(same, tables, ExportOptions{true, false}).written, 3u);

    // Before any matching run every event is written, as it is, exactly when kept.
    EXPECT_EQ(counts_of(same, MatchTables{}, ExportOptions{false, true}).written, 0u);
    EXPECT_EQ(counts_of(same, MatchTables{}, ExportOptions{true, false}).written, 3u);
    EXPECT_EQ(decide_export(same, 1, MatchTables{}, ExportOptions{true, false}),
        (ExportDecision{true, QStringLiteral("b_v2.0000"), QStringLiteral("REEL")}));
    EXPECT_EQ(counts_of({}, tables, ExportOptions{true, true}).written, 0u);

    // Tables of an earlier, longer list are read by index against the current one.
    const std::vector<EdlClip> shorter = {event(u"x_v1")};
    EXPECT_EQ(counts_of(shorter, tables, ExportOptions{true, false}).written, 1u);
    EXPECT_EQ(decide_export(shorter, 0, tables, ExportOptions{true, false}),
        (ExportDecision{true, QStringLiteral("x_v1"), QStringLiteral("REEL"), false, EventOutcome::same_version}));
    EXPECT_FALSE(decide_export(shorter, 2, tables, ExportOptions{true, true}).include_clip);
}

TEST(ExportDecision, BinTextsThatAnEdlCannotHoldAreNotWritten)
{
    // What an updated event is written with, for bin clips whose reel (the
    // tape, or the name when the tape is empty) or name would not read back.
    enum class Kept { nothing, reel, name };
    const struct {
        const char* why;
        QString name;
        QString tape;
        Kept kept;
    } cases[] = {
        // Written as the bin gives them.
        {"tape", u"shot_v003"_s, u"TAPE_01"_s, Kept::nothing},
        {"name as reel", u"shot_v003"_s, u""_s, Kept::nothing},
        {"non-ASCII", u"Château_日本_😀_v3"_s, u"Bänd"_s, Kept::nothing},
        {"lower-case ax", u"shot_v003"_s, u"ax01"_s, Kept::nothing},
        {"AX inside", u"shot_v003"_s, u"TAX"_s, Kept::nothing},
        {"dots inside and in front", u".shot.v003"_s, u"T.1."_s, Kept::nothing},
        {"name with spaces, tape given", u"Interview Take 2_v003"_s, u"T1"_s, Kept::nothing},
        {"name with inner whitespace", u"a\tb\u00A0c\u001Fd\u3000e_v2"_s, u"T1"_s, Kept::nothing},
        // The reel cannot stand as one field: the event keeps its own.
        {"name with spaces as reel", u"Interview Take 2_v003"_s, u""_s, Kept::reel},
        {"tape with a space", u"shot_v003"_s, u"TAPE 01"_s, Kept::reel},
        {"tape with U+2028", u"shot_v003"_s, u"TAPE\u202801"_s, Kept::reel},
        {"tape with U+001F", u"shot_v003"_s, u"TAPE\u001F01"_s, Kept::reel},
        {"tape with a no-break space", u"shot_v003"_s, u"TAPE\u00A001"_s, Kept::reel},
        {"tape with an ideographic space", u"shot_v003"_s, u"\u3000TAPE"_s, Kept::reel},
        {"tape beginning with AX", u"shot_v003"_s, u"AX01"_s, Kept::reel},
        {"name beginning with AX as reel", u"AXE_v003"_s, u""_s, Kept::reel},
        {"tape with a lone surrogate", u"shot_v003"_s, u"T"_s + QChar(0xD800), Kept::reel},
        // Control characters (category Cc) and characters that take no room.
        {"tape with a NUL", u"shot_v003"_s, u"TAPE"_s + QChar(0) + u"01"_s, Kept::reel},
        {"tape that is a NUL", u"shot_v003"_s, QString(QChar(0)), Kept::reel},
        {"tape with an escape", u"shot_v003"_s, u"TAPE\u001B[31m"_s, Kept::reel},
        {"tape with DEL", u"shot_v003"_s, u"TAPE\u007F"_s, Kept::reel},
        {"tape with U+0080", u"shot_v003"_s, u"\u0080TAPE"_s, Kept::reel},
        {"tape with U+009F", u"shot_v003"_s, u"TA\u009FPE"_s, Kept::reel},
        {"tape with a zero-width space", u"shot_v003"_s, u"TAPE\u200B01"_s, Kept::reel},
        {"tape with a zero-width non-joiner", u"shot_v003"_s, u"TAPE\u200C01"_s, Kept::reel},
        {"tape with a zero-width joiner", u"shot_v003"_s, u"TAPE\u200D01"_s, Kept::reel},
        {"tape with a word joiner", u"shot_v003"_s, u"TAPE\u206001"_s, Kept::reel},
        {"tape with a byte-order mark", u"shot_v003"_s, u"\uFEFFTAPE"_s, Kept::reel},
        {"name with a zero-width space as reel", u"shot\u200B_v003"_s, u""_s, Kept::reel},
        {"name with an escape as reel", u"shot\u001B_v003"_s, u""_s, Kept::reel},
        // Their neighbours are written: they take room, or are no control.
        {"tape with a soft hyphen", u"shot_v003"_s, u"TAPE\u00AD01"_s, Kept::nothing},
        {"tape with U+200E", u"shot_v003"_s, u"TAPE\u200E"_s, Kept::nothing},
        {"tape with U+2061", u"shot_v003"_s, u"TAPE\u206101"_s, Kept::nothing},
        {"tape with U+00A1", u"shot_v003"_s, u"\u00A1TAPE"_s, Kept::nothing},
        {"tape with U+FEFE", u"shot_v003"_s, u"TAPE\uFEFE"_s, Kept::nothing},
        // The name would not read back: the event keeps its name and reel.
        {"empty name", u""_s, u"T1"_s, Kept::name},
        // These read back nearly as themselves (trimmed, or without the dot)
        // and break nothing: they are written.
        {"name ending in a dot", u"shot_v003."_s, u"T1"_s, Kept::nothing},
        {"name ending in a space", u"shot_v003 "_s, u"T1"_s, Kept::nothing},
        {"name ending in U+3000, as its own reel", u"shot_v003\u3000"_s, u""_s, Kept::reel},
        {"name beginning with a tab", u"\tshot_v003"_s, u"T1"_s, Kept::nothing},
        {"name holding U+2028", u"shot\u2028v003"_s, u"T1"_s, Kept::name},
        {"name holding U+000B", u"shot\u000Bv003"_s, u"T1"_s, Kept::name},
        {"name holding U+000C", u"shot\u000Cv003"_s, u"T1"_s, Kept::name},
        {"name holding U+001C", u"shot\u001Cv003"_s, u"T1"_s, Kept::name},
        {"name holding U+001E", u"shot\u001Ev003"_s, u"T1"_s, Kept::name},
        {"name holding U+0085", u"shot\u0085v003"_s, u"T1"_s, Kept::name},
        {"name holding U+2029", u"shot\u2029v003"_s, u"T1"_s, Kept::name},
        {"name holding LF", u"shot\nv003"_s, u"T1"_s, Kept::name},
        {"name holding CR", u"shot\rv003"_s, u"T1"_s, Kept::name},
        {"name with a lone surrogate", u"shot_v003"_s + QChar(0xDC80), u"T1"_s, Kept::name},
        {"both unwritable", u"shot\nv003"_s, u"AX 1"_s, Kept::name},
    };
    const std::vector<EdlClip> events = {event(u"shot_v001", u"OWN_REEL"), event(u"shot_v009", u"OWN_REEL")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MatchTables tables;
        tables.matched_clips.emplace(0, BinClip{c.name, c.tape});
        tables.downgrade_clips.emplace(1, BinClip{c.name, c.tape});
        const QString bin_reel = c.tape.isEmpty() ? c.name : c.tape;
        if (c.kept != Kept::name) {
            EXPECT_EQ(is_writable_reel(bin_reel), c.kept == Kept::nothing);
        }
        EXPECT_EQ(is_writable_clip_name(c.name), c.kept != Kept::name);
        ExportDecision expected{true, c.name, bin_reel, false, EventOutcome::updated};
        if (c.kept == Kept::reel)
            expected = ExportDecision{true, c.name, u"OWN_REEL"_s, true, EventOutcome::updated};
        else if (c.kept == Kept::name)
            expected = ExportDecision{true, u"shot_v001"_s, u"OWN_REEL"_s, false, EventOutcome::name_unwritable};
        // An update and an allowed downgrade go the same way.
        EXPECT_EQ(decide_export(events, 0, tables, ExportOptions{false, false}), expected);
        expected.clip_name_to_use = c.kept == Kept::name ? u"shot_v009"_s : c.name;
        if (c.kept != Kept::name)
            expected.outcome = EventOutcome::downgraded;
        EXPECT_EQ(decide_export(events, 1, tables, ExportOptions{false, true}), expected);
        // A downgrade that is not allowed is written unchanged, with no word.
        EXPECT_EQ(decide_export(events, 1, tables, ExportOptions{true, false}),
                  (ExportDecision{true, u"shot_v009"_s, u"OWN_REEL"_s, false, EventOutcome::downgrade_skipped}));

        const OutcomeCounts count = counts_of(events, tables, ExportOptions{false, true});
        EXPECT_EQ(count.written, 2u);
        EXPECT_EQ(count.reels_kept, c.kept == Kept::reel ? 2u : 0u);
        EXPECT_EQ(count.names_kept, c.kept == Kept::name ? 2u : 0u);
        EXPECT_EQ(counts_of(events, tables, ExportOptions{false, false}).written, 1u);
    }
}
