/*
 * Tests how timecode labels and text turn into frame counts and back, at whole and NTSC rates,
 * counted drop-frame or non-drop, and how frame rates and FCM lines are read from user words, file
 * headers and float fields. walk_a_day is the independent reference: it enumerates every label of
 * a day, checks count_label, label_of_count and the text round trip against a running counter, and
 * then checks the total against frames_per_day. The table tests pin the labels where counts are
 * most likely to go wrong, and what each fault says. The FrameRate tests check that each rate
 * reads back from its own text and that drop-frame is refused at every rate that lacks it.
 */
#include "records/frame_count.h"
#include "records/frame_rate.h"
#include "tests/support/qt_printers.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

// The optional from FrameRate::make is dereferenced without a check, so callers pass only
// combinations it accepts. DropFrameExistsAt2997And5994Alone shows that drop is accepted only with
// ntsc at timebase 30 or 60.
FrameRate rate_of(int timebase, bool ntsc = false, bool drop = false) { return *FrameRate::make(timebase, ntsc, drop); }

// The ntsc flag keeps the timebase of 24 for counting labels but makes the rate 24000/1001, as
// FrameRate uses it below.
const FrameRate FPS_23_976 = rate_of(24, true);
const FrameRate FPS_24 = rate_of(24);
const FrameRate FPS_25 = rate_of(25);
const FrameRate FPS_29_97_DF = rate_of(30, true, true);
const FrameRate FPS_29_97 = rate_of(30, true);
const FrameRate FPS_30 = rate_of(30);
const FrameRate FPS_59_94_DF = rate_of(60, true, true);
const FrameRate FPS_59_94 = rate_of(60, true);
const FrameRate FPS_120 = rate_of(120);

constexpr FrameCountMode DF = FrameCountMode::drop;
constexpr FrameCountMode NDF = FrameCountMode::non_drop;

// The reference a drop-frame count is held to: every label of a day walked
// in order, hours, minutes, seconds, frames, each label that exists taking
// the next frame number. In every minute whose number does not divide by
// ten, the first `dropped` frame labels of second 0 do not exist. It shares
// no arithmetic with the code under test: each label is checked both ways
// (label to count, count to label) and as text.
void walk_a_day(FrameRate rate, FrameCountMode mode, int dropped)
{
    // Frames within a second run from 0 to timebase - 1, so the innermost loop walks each frame
    // field of every second.
    const int timebase = rate.timebase();
    std::int64_t expected = 0;
    // Counts every disagreement but reports only the first nine, so one broken rule does not flood
    // the log with millions of lines. The final EXPECT_EQ still fails on any count above zero.
    int mismatches = 0;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m)
            for (int s = 0; s < 60; ++s)
                for (int f = 0; f < timebase; ++f) {
                    const TimecodeLabel label{h, m, s, f};
                    const FrameCount count = count_label(label, rate, mode);
                    // With dropped at 0, as in the non-drop walks, this branch never fires and
                    // every label takes a number. Minutes 0, 10, 20 and so on keep all their
                    // labels because m % 10 is 0.
                    if (s == 0 && f < dropped && m % 10 != 0) {
                        if (count.fault != TimecodeFault::skipped_label && ++mismatches < 10)
                            ADD_FAILURE() << h << ':' << m << ':' << s << ';' << f << " should not exist";
                        // A skipped label must not advance expected, which is how the following
                        // labels stay in step. At 29.97 DF, 00:01:00;02 takes 1800, the number
                        // 00:01:00;00 would have had.
                        continue;
                    }
                    // Checks the inverse direction too: count to label must give back the exact
                    // label just walked, not only an equal number.
                    const LabelOfCount back = label_of_count(expected, rate, mode);
                    if ((!count || count.frames != expected || !back || back.label != label) && ++mismatches < 10)
                        ADD_FAILURE() << h << ':' << m << ':' << s << ':' << f << " counts " << count.frames
                                      << ", expected " << expected;
                    // As text, every 97th label (about 27,000 a day at
                    // 29.97; 97 shares no factor with a timebase, so every
                    // frame field is met): text costs more than counting.
                    if (expected % 97 == 0) {
                        const std::optional<QString> text = timecode_of_count(expected, rate, mode);
                        // When no text comes back, an empty string is read instead, which fails as
                        // not_a_timecode and is reported as a mismatch.
                        const FrameCount read = count_timecode(text.value_or(QString()), rate, mode);
                        if ((!read || read.frames != expected) && ++mismatches < 10)
                            ADD_FAILURE() << text.value_or(u"(none)"_s).toStdString() << " reads back as "
                                          << read.frames << ", expected " << expected;
                    }
                    // Only labels that exist reach this line, so after the walk expected equals
                    // the number of labels in a day.
                    ++expected;
                }
    EXPECT_EQ(mismatches, 0);
    // For 29.97 DF this is 24 hours × 6 blocks of ten minutes × (18000 - 9 × 2) = 2,589,408, the
    // figure the test below pins.
    EXPECT_EQ(expected, frames_per_day(rate, mode));
    // expected now equals one past the last frame of the day, so it and -1 bound the valid range 0
    // to frames_per_day - 1.
    EXPECT_EQ(label_of_count(expected, rate, mode).fault, TimecodeFault::outside_a_day);
    EXPECT_EQ(label_of_count(-1, rate, mode).fault, TimecodeFault::outside_a_day);
}

} // namespace

TEST(FrameCount, AFullDayAt2997DropFrameAgreesWithTheWalkOfItsLabels)
{
    // Two labels are dropped per minute at 29.97. For example, 00:01:01;00 is 1800 + 28 = 1828,
    // because second 0 of minute 1 holds only frames 02 to 29.
    walk_a_day(FPS_29_97_DF, DF, 2);
    EXPECT_EQ(frames_per_day(FPS_29_97_DF, DF), 2'589'408);
}

TEST(FrameCount, AFullDayAt5994DropFrameAgreesWithTheWalkOfItsLabels)
{
    // Four labels are dropped at 59.94, so a block of ten minutes is 36000 - 9 × 4 = 35964 frames.
    // An hour is 215,784 of them, and a day is 5,178,816.
    walk_a_day(FPS_59_94_DF, DF, 4);
    EXPECT_EQ(frames_per_day(FPS_59_94_DF, DF), 5'178'816);
}

// Non-drop counts every label, at NTSC rates too.
TEST(FrameCount, AFullDayNonDropAgreesWithTheWalkOfItsLabels)
{
    // 29.97 non-drop is included to show that an NTSC rate alone does not drop labels; only the
    // drop mode does.
    for (const FrameRate rate : {FPS_24, FPS_25, FPS_29_97}) {
        SCOPED_TRACE(frame_rate_text(rate).toStdString());
        walk_a_day(rate, NDF, 0);
    }
}

// The labels where counts go wrong: minute boundaries, tenth minutes, the
// last label of a day, fields at their limits, the separators EDLs write.
TEST(FrameCount, TrickyLabels)
{
    struct Row {
        const char16_t* text;
        FrameRate rate;
        FrameCountMode mode;
        // frames is compared only when fault is OK, so -1 is never checked against anything.
        std::int64_t frames; // -1 when the label has a fault
        TimecodeFault fault;
    };
    // Worked rows: 01:00:00;00 at 29.97 DF is 6 × 17,982 = 107,892. 23:59:59;29 is one less than a
    // day, 2,589,407.
    constexpr TimecodeFault OK = TimecodeFault::none;
    const Row rows[] = {
        {u"01:00:00:00", FPS_24, NDF, 86'400, OK},
        {u"01:00:00:00", FPS_23_976, NDF, 86'400, OK},
        {u"00:00:00:24", FPS_25, NDF, 24, OK},
        {u"00:00:59;29", FPS_29_97_DF, DF, 1'799, OK},
        {u"00:01:00;02", FPS_29_97_DF, DF, 1'800, OK},
        {u"00:01:00;00", FPS_29_97_DF, DF, -1, TimecodeFault::skipped_label},
        {u"00:01:00;01", FPS_29_97_DF, DF, -1, TimecodeFault::skipped_label},
        {u"00:01:01;00", FPS_29_97_DF, DF, 1'828, OK}, // only second 0 skips
        {u"00:09:59;29", FPS_29_97_DF, DF, 17'981, OK},
        {u"00:10:00;00", FPS_29_97_DF, DF, 17'982, OK}, // every tenth minute keeps its labels
        {u"00:11:00;01", FPS_29_97_DF, DF, -1, TimecodeFault::skipped_label},
        {u"01:00:00;00", FPS_29_97_DF, DF, 107'892, OK},
        {u"23:59:59;29", FPS_29_97_DF, DF, 2'589'407, OK},
        {u"00:01:00;00", FPS_29_97, NDF, 1'800, OK}, // the FCM says non-drop: counted so
        {u"00:01:00;03", FPS_59_94_DF, DF, -1, TimecodeFault::skipped_label},
        {u"00:01:00;04", FPS_59_94_DF, DF, 3'600, OK},
        {u"00:10:00;00", FPS_59_94_DF, DF, 35'964, OK},
        {u"00:00:00:59", FPS_59_94_DF, DF, 59, OK},
        {u"00:00:00:30", FPS_29_97_DF, DF, -1, TimecodeFault::frames},
        {u"00:00:00:30", FPS_30, NDF, -1, TimecodeFault::frames},
        {u"00:00:00:25", FPS_25, NDF, -1, TimecodeFault::frames},
        {u"00:00:00:24", FPS_24, NDF, -1, TimecodeFault::frames},
        {u"00:60:00:00", FPS_24, NDF, -1, TimecodeFault::minutes},
        {u"00:00:60:00", FPS_24, NDF, -1, TimecodeFault::seconds},
        {u"24:00:00:00", FPS_24, NDF, -1, TimecodeFault::hours},
        {u"00:00:00:00", FPS_25, DF, -1, TimecodeFault::no_drop_frame},
        {u"00:00:00:00", FPS_30, DF, -1, TimecodeFault::no_drop_frame},
        {u"00:00:00:119", FPS_120, NDF, 119, OK},
        // How EDLs write them.
        {u"01;00;00;00", FPS_29_97_DF, DF, 107'892, OK},
        {u"01.00.00.00", FPS_24, NDF, 86'400, OK},
        {u"01:00:00.00", FPS_24, NDF, 86'400, OK},
        {u"1:00:00:00", FPS_24, NDF, 86'400, OK},
        {u" 01:00:00:00\t", FPS_24, NDF, 86'400, OK},
        {u"\u0660\u0661:\u0660\u0660:\u0660\u0660:\u0661\u0662", FPS_24, NDF, 86'412, OK}, // Arabic-Indic
        {u"\U0001D7CE\U0001D7CF:00:00:00", FPS_24, NDF, 86'400, OK}, // mathematical digits, beyond the BMP
        // Not timecodes at all.
        {u"", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:00:00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:00:00:00:00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"001:00:00:00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:0:00:00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01::00:00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:00:00:000", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:00:00:00:", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01:00:00:0a", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"01 00 00 00", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
        {u"86400", FPS_24, NDF, -1, TimecodeFault::not_a_timecode},
    };
    for (const Row& row : rows) {
        // Names the text and rate in any failure, since many rows share one text.
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString() + " at " + frame_rate_text(row.rate).toStdString());
        const FrameCount count = count_timecode(row.text, row.rate, row.mode);
        // Prints the fault's text when the fault kind differs, to show which check fired.
        EXPECT_EQ(count.fault, row.fault) << count.problem.toStdString();
        // A problem text is required exactly when there is a fault, and must be empty when there
        // is none.
        EXPECT_EQ(count.problem.isEmpty(), row.fault == OK);
        if (row.fault == OK) {
            EXPECT_EQ(count.frames, row.frames);
        }
    }
}

// A fault is said with the field and what it may be.
TEST(FrameCount, FaultsSayWhatIsWrong)
{
    const struct {
        const char16_t* text;
        FrameRate rate;
        FrameCountMode mode;
        QString problem;
    } rows[] = {
        {u"00:01:00;00", FPS_29_97_DF, DF,
         u"00:01:00;00 does not exist at 29.97 fps drop-frame: the frames 00 to 01 of every minute but each tenth "
         u"are skipped"_s},
        {u"01:00:00:30", FPS_29_97, NDF, u"01:00:00:30: frames count 00 to 29 at 29.97 fps non-drop"_s},
        {u"01:00:00:25", FPS_25, NDF, u"01:00:00:25: frames count 00 to 24 at 25 fps"_s},
        {u"00:61:00:00", FPS_24, NDF, u"00:61:00:00: minutes count 00 to 59"_s},
        {u"00:00:00:00", FPS_25, DF, u"drop-frame counting does not exist at 25 fps"_s},
        {u"1:2:3:4", FPS_24, NDF, u"\u201C1:2:3:4\u201D is not a timecode (hh:mm:ss:ff)"_s},
    };
    // Compared whole, so the wording, the zero-padded ranges, the curly quotes and the absence of
    // the label in the drop-frame message are all fixed by this table.
    for (const auto& row : rows)
        EXPECT_EQ(count_timecode(row.text, row.rate, row.mode).problem, row.problem);
}

TEST(FrameCount, LabelsOfCountsAreWrittenAsEdlsWriteThem)
{
    // Drop-frame labels are written with a semicolon before the frames, and frames at 120 fps take
    // three digits.
    EXPECT_EQ(timecode_of_count(86'400, FPS_24, NDF), u"01:00:00:00"_s);
    EXPECT_EQ(timecode_of_count(1'800, FPS_29_97_DF, DF), u"00:01:00;02"_s);
    EXPECT_EQ(timecode_of_count(119, FPS_120, NDF), u"00:00:00:119"_s);
    // 24 × 86,400 = 2,073,600, one past the last frame, so no label exists for it.
    EXPECT_EQ(timecode_of_count(2'073'600, FPS_24, NDF), std::nullopt); // the first frame of the next day
    // Asking for drop-frame at 25 fps fails with no_drop_frame before any count is turned into a
    // label.
    EXPECT_EQ(label_of_count(0, FPS_25, DF).fault, TimecodeFault::no_drop_frame);
}

TEST(FrameRate, TheOfferedRatesAreShownAndReadBack)
{
    // The shown texts must stay in the same order as OFFERED_FRAME_RATES, because they are matched
    // by index.
    const QString shown[] = {u"23.976"_s, u"24"_s, u"25"_s, u"29.97 DF"_s, u"29.97 NDF"_s, u"30"_s,
                             u"48"_s,     u"50"_s, u"59.94 DF"_s, u"59.94 NDF"_s, u"60"_s};
    // Guards the indexing below: a mismatch in size stops the test here, before any out-of-range
    // read.
    ASSERT_EQ(std::size(shown), OFFERED_FRAME_RATES.size());
    for (std::size_t at = 0; at < OFFERED_FRAME_RATES.size(); ++at) {
        EXPECT_EQ(frame_rate_text(OFFERED_FRAME_RATES[at]), shown[at]);
        EXPECT_EQ(parse_frame_rate(shown[at]), OFFERED_FRAME_RATES[at]) << shown[at].toStdString();
    }
    // A default-constructed FrameRate is the same as 24 fps.
    EXPECT_EQ(FrameRate(), FPS_24);
}

// Every rate there is, whole and NTSC, reads back from how it is shown:
// the rounding of the shown figure never lands nearer another rate.
TEST(FrameRate, EveryRateReadsBackFromItsText)
{
    // Loops over the whole range that FrameRate::make accepts, in both whole and NTSC forms, so a
    // rounding clash anywhere in the range fails the test.
    for (int timebase = 1; timebase <= FrameRate::MAX_TIMEBASE; ++timebase)
        for (const bool ntsc : {false, true}) {
            const FrameRate rate = rate_of(timebase, ntsc);
            ASSERT_EQ(parse_frame_rate(frame_rate_text(rate)), rate) << frame_rate_text(rate).toStdString();
        }
}

TEST(FrameRate, WordsOfUsersAndFiles)
{
    const struct {
        const char16_t* words;
        std::optional<FrameRate> rate;
    } rows[] = {
        {u"23.976", FPS_23_976},
        {u"23.98", FPS_23_976},
        {u"23.97", FPS_23_976},
        {u"23,976", FPS_23_976},
        {u"24", FPS_24},
        {u"24.0", FPS_24},
        {u"24 fps", FPS_24},
        {u" 25 ", FPS_25},
        {u"29.97", FPS_29_97}, // an ALE's FPS: non-drop until the FCM says otherwise
        {u"29.97 DF", FPS_29_97_DF},
        {u"29.97df", FPS_29_97_DF},
        {u"29.97 drop-frame", FPS_29_97_DF},
        {u"29.97 Drop Frame", FPS_29_97_DF},
        {u"29.97 NDF", FPS_29_97},
        {u"29.97 non-drop", FPS_29_97},
        {u"29.97 fps non-drop frame", FPS_29_97},
        {u"59.94", FPS_59_94},
        {u"59.94 DF", FPS_59_94_DF},
        {u"\u0662\u0665", FPS_25}, // Arabic-Indic digits
        {u"120", FPS_120},
        {u"25 DF", std::nullopt}, // no drop-frame at 25
        {u"30 DF", std::nullopt}, // nor at a whole 30
        {u"23.976 DF", std::nullopt},
        {u"23.99", std::nullopt}, // nearer neither rate
        {u"12.5", std::nullopt},
        {u"0", std::nullopt},
        {u"1000", std::nullopt},
        {u"-24", std::nullopt},
        {u"", std::nullopt},
        {u"fps", std::nullopt},
        {u"24.", std::nullopt},
        {u"24 frames", std::nullopt},
        {u"29.97 DF NDF", std::nullopt},
        {u"9999999999", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parse_frame_rate(row.words), row.rate) << QString::fromUtf16(row.words).toStdString();
}

TEST(FrameRate, RatesFromHeaders)
{
    const struct {
        std::int64_t numerator;
        std::int64_t denominator;
        std::optional<FrameRate> rate;
    } rows[] = {
        {24000, 1001, FPS_23_976}, {24, 1, FPS_24},          {24000, 1000, FPS_24}, {30000, 1001, FPS_29_97},
        {2997, 100, FPS_29_97},    {60000, 1001, FPS_59_94}, {25, 1, FPS_25},        {25, 2, std::nullopt},
        {0, 1, std::nullopt},      {24, 0, std::nullopt},    {-24, 1, std::nullopt}, {1000, 1, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(frame_rate_of_fraction(row.numerator, row.denominator), row.rate)
            << row.numerator << '/' << row.denominator;
    // The float nearest 23.976 is not exactly 23.976, yet it still maps to 24000/1001.
    EXPECT_EQ(frame_rate_of_fps(23.976f), FPS_23_976); // a DPX header's float
    // Neither NaN nor infinity may reach a rate.
    EXPECT_EQ(frame_rate_of_fps(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(frame_rate_of_fps(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(FrameRate, CountsOfFcmLines)
{
    const struct {
        const char16_t* fcm;
        std::optional<FrameCountMode> mode;
    } rows[] = {
        {u"DROP FRAME", DF},     {u"NON-DROP FRAME", NDF}, {u"non-drop frame", NDF}, {u"NON DROP FRAME", NDF},
        {u"N0N-DR0P FRAME", NDF}, {u" DROP FRAME ", DF},    {u"DF", DF},              {u"NDF", NDF},
        {u"", std::nullopt},     {u"FRAME", std::nullopt}, {u"NON-DROP FRAME/Users/x.edl", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parse_frame_count_mode(row.fcm), row.mode) << QString::fromUtf16(row.fcm).toStdString();
}

TEST(FrameRate, DropFrameExistsAt2997And5994Alone)
{
    // Across every timebase, drop is accepted only with ntsc at 30 or 60, matching the days walked
    // above.
    for (int timebase = 1; timebase <= FrameRate::MAX_TIMEBASE; ++timebase)
        for (const bool ntsc : {false, true})
            EXPECT_EQ(FrameRate::make(timebase, ntsc, true).has_value(), ntsc && (timebase == 30 || timebase == 60))
                << timebase << (ntsc ? " NTSC" : "");
    // Timebase 0 and one past MAX_TIMEBASE bound the accepted range on both sides.
    EXPECT_EQ(FrameRate::make(0), std::nullopt);
    EXPECT_EQ(FrameRate::make(FrameRate::MAX_TIMEBASE + 1), std::nullopt);
    // counted switches the counting mode of an existing rate, and gives nothing where drop-frame
    // does not exist.
    EXPECT_EQ(FPS_29_97.counted(DF), FPS_29_97_DF);
    EXPECT_EQ(FPS_25.counted(DF), std::nullopt);
    // 23.976 is held as the exact fraction 24000/1001, not as a rounded decimal.
    EXPECT_EQ(FPS_23_976.numerator(), 24000);
    EXPECT_EQ(FPS_23_976.denominator(), 1001);
}
